#!/usr/bin/env bash
# scripts/windows-deps.sh: builds, once, the libraries the Windows program is made with, from
# Debian's own source packages, and prints the folder each was installed to:
#   icu    ICU (only its GB18030 converter and the alias table kept in the data library)
#   qt     qtbase (Core, Gui, Widgets, Test; the Windows and offscreen platform plugins), -icu
#   libpq  PostgreSQL's client library, no SSL
# Each is cached under ${XDG_CACHE_HOME:-~/.cache}/benchterm/windows/NAME-VERSION-KEY, where KEY
# is a digest of its build options (and of what it is built on). A cached folder counts only
# when its stamp names the same key and every file the build checks for is there; anything else
# is built again from scratch. Nothing comes from outside Debian's packages: the sources come
# from `apt-get source`, and a deb-src entry for the machine's own Debian mirror is added
# when the machine has none.
# Usage: scripts/windows-deps.sh          build what is missing, print NAME=FOLDER lines
#        scripts/windows-deps.sh --check  print them only when all three are cached (exit 1 if not)
# Set BENCHTERM_WIN_CACHE to use another cache folder, BENCHTERM_JOBS for parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
cache="${BENCHTERM_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/benchterm/windows}"
jobs="${BENCHTERM_JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32
toolchain="$root/cmake/windows-toolchain.cmake"

say() { echo "windows-deps: $*" >&2; }
die() {
  say "$*"
  exit 1
}

# The sources need a deb-src entry for the same mirror and suites as the machine's deb entries.
# Written once, in a file of its own; the deb822 and the one-line formats are both read.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/benchterm-deb-src.sources
  [ -f "$list" ] && return 0
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; then return 0; fi
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local tmp
  tmp="$(mktemp)"
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*deb/ && /(^|\n)Enabled: *no/ { next }
           /(^|\n)Types:[^\n]*deb/ && /debian-archive-keyring|debian\.org\/debian/ {
             gsub(/(^|\n)#[^\n]*/, ""); sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian\.org.*\)$/\1/p' "$f" |
        while read -r rest; do
          set -- $rest
          local opts="" uri
          if [ "${1:0:1}" = "[" ]; then
            while [ $# -gt 0 ]; do
              opts+=" $1"
              [ "${1: -1}" = "]" ] && { shift; break; }
              shift
            done
          fi
          uri="$1"; shift
          local suite="$1"; shift
          echo "Types: deb-src"
          echo "URIs: $uri"
          echo "Suites: $suite"
          echo "Components: $*"
          case "$opts" in *signed-by=*) echo "Signed-By: $(echo "$opts" | sed 's/.*signed-by=\([^] ]*\).*/\1/')" ;; esac
          echo
        done
    done
  } >"$tmp"
  grep -q 'Types: deb-src' "$tmp" || die "no Debian deb entry found in /etc/apt to mirror as deb-src"
  say "adding $list (deb-src for the machine's Debian mirror)"
  $sudo install -m 644 "$tmp" "$list"
  rm -f "$tmp"
  $sudo apt-get update >&2 || die "apt-get update failed after adding $list"
}

# The source versions of PACKAGE that the mirror lists, newest first. A listed version is not
# always there to download (an index newer than the pool): see pick().
source_versions() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru
}

# fetch PACKAGE VERSION DEST: unpacks Debian's source (with its patches) into DEST; false when
# the mirror does not have it.
fetch() {
  local pkg="$1" ver="$2" dest="$3" dl
  dl="$(mktemp -d "$cache/work/dl.XXXXXX")"
  if ! (cd "$dl" && apt-get source --download-only "$pkg=$ver" >"$dl/log" 2>&1); then
    say "the mirror lists $pkg $ver but does not have it"
    rm -rf "$dl"
    return 1
  fi
  dpkg-source -x "$dl"/*.dsc "$dest" >"$dl/log" 2>&1 ||
    { cat "$dl/log" >&2; die "dpkg-source -x of $pkg $ver failed"; }
  rm -rf "$dl"
}

# pick NAME PACKAGE VERSIONS...: sets NAME_version and NAME_dir to the newest version whose
# build is cached; failing that, fetches the newest version the mirror has into
# $cache/work/NAME/src and builds it (build_NAME).
pick() {
  local name="$1" pkg="$2" v
  shift 2
  for v in "$@"; do
    printf -v "${name}_version" '%s' "$v"
    printf -v "${name}_dir" '%s' "$cache/$name-$v-$("${name}_key")"
    local -n files="${name}_files"
    local -n dir="${name}_dir"
    if cached "$dir" "$("${name}_key")" "${files[@]}"; then
      return 0
    fi
  done
  [ "$check_only" -eq 1 ] && exit 1
  for v in "$@"; do
    printf -v "${name}_version" '%s' "$v"
    printf -v "${name}_dir" '%s' "$cache/$name-$v-$("${name}_key")"
    rm -rf "$cache/work/$name"
    mkdir -p "$cache/work/$name"
    say "$name $v: source"
    if fetch "$pkg" "$v" "$cache/work/$name/src"; then
      "build_$name"
      return 0
    fi
  done
  die "the mirror has none of the $pkg sources it lists ($*)"
}

digest() { sha256sum | cut -c1-12; }

# A cached folder is good when its stamp holds KEY and each of the files named is there.
cached() {
  local dir="$1" key="$2"
  shift 2
  [ -f "$dir/.benchterm-stamp" ] && [ "$(cat "$dir/.benchterm-stamp")" = "$key" ] || return 1
  local f
  for f in "$@"; do [ -e "$dir/$f" ] || return 1; done
}

# Each library is installed straight into its cache folder (its pkg-config and CMake files
# name that folder); the stamp, written last, is what makes the folder count.
finish() { echo "$2" >"$1/.benchterm-stamp"; }

compiler_id() {
  { "$triple-g++-posix" --version | head -n 1
    dpkg-query -W -f='${Version}\n' mingw-w64-x86-64-dev; } | digest
}

# --- ICU ------------------------------------------------------------------------------------
icu_files=(bin/icuuc72.dll bin/icuin72.dll bin/icudt72.dll include/unicode/ucnv.h)
icu_options="--disable-tests --disable-samples --disable-extras --disable-tools --disable-layoutex --with-data-packaging=library; data: cnvalias.icu gb18030.cnv"
icu_key() {
  echo "icu $icu_version $icu_options $(compiler_id) tools $(dpkg-query -W -f='${Version}' icu-devtools)" |
    digest
}

build_icu() {
  local work="$cache/work/icu" stage="$icu_dir"
  rm -rf "$stage"
  # The tools that make the data library run on the build machine: Debian's own of the same
  # version (icu-devtools), named where ICU's cross build looks for a host build's.
  local host_version
  host_version="$(dpkg-query -W -f='${Version}' icu-devtools 2>/dev/null || true)"
  [ "${host_version%%-*}" = "${icu_version%%-*}" ] ||
    die "icu-devtools ${host_version:-(not installed)} is not ICU ${icu_version%%-*}"
  mkdir -p "$work/host/config" "$work/host/bin"
  local tool
  for tool in $(dpkg -L icu-devtools | grep -E '/s?bin/[^/]+$'); do
    ln -sf "$tool" "$work/host/bin/"
  done
  {
    echo "CROSS_ICU_VERSION=${icu_version%%-*}"
    echo "TOOLEXEEXT="
    echo "TOOLBINDIR=$work/host/bin"
    echo "TOOLLIBDIR=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
    echo "INVOKE="
    echo "PKGDATA_INVOKE="
  } >"$work/host/config/icucross.mk"
  echo 'CURR_FULL_DIR?=$(shell pwd | sed '"'"'s/ /\\ /g'"'"')' >"$work/host/config/icucross.inc"
  # Only the GB18030 converter and the alias table that finds it by name stay in the data.
  local dat="$work/src/source/data/in/icudt72l.dat"
  [ -f "$dat" ] || die "ICU source has no $dat"
  local icupkg="$work/host/bin/icupkg"
  "$icupkg" -l "$dat" | grep -v -x -e cnvalias.icu -e gb18030.cnv >"$work/remove.txt"
  "$icupkg" -r "$work/remove.txt" "$dat" || die "icupkg could not trim the ICU data"
  [ "$("$icupkg" -l "$dat" | sort | tr '\n' ' ')" = "cnvalias.icu gb18030.cnv " ] ||
    die "the trimmed ICU data holds other items"
  say "ICU $icu_version: Windows build"
  mkdir -p "$work/cross"
  (cd "$work/cross" && "$work/src/source/configure" --host="$triple" \
    --with-cross-build="$work/host" --prefix="$stage" ${icu_options%%;*} \
    CC="$triple-gcc-posix" CXX="$triple-g++-posix" CFLAGS="-O2" CXXFLAGS="-O2" >log 2>&1 &&
    make -j"$jobs" >>log 2>&1 && make install >>log 2>&1) ||
    { tail -n 40 "$work/cross/log" >&2; die "ICU Windows build failed (log: $work/cross/log)"; }
  local f
  for f in "${icu_files[@]}"; do [ -e "$stage/$f" ] || die "ICU build lacks $f"; done
  finish "$stage" "$(icu_key)"
  rm -rf "$work"
}

# --- Qt -------------------------------------------------------------------------------------
qt_files=(bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll
  plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll
  lib/cmake/Qt6/Qt6Config.cmake lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake)
qt_options="-release -shared -nomake examples -nomake tests -no-opengl -no-dbus -icu
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -no-feature-tabletevent
  -no-feature-sql -no-feature-network -no-feature-xml -no-feature-printsupport
  -no-feature-concurrent -no-feature-vulkan"
qt_key() {
  echo "qt $qt_version $qt_options $(compiler_id) $(cat "$icu_dir/.benchterm-stamp")
    host $(dpkg-query -W -f='${Version}' qt6-base-dev-tools)" | digest
}

build_qt() {
  local work="$cache/work/qt" stage="$qt_dir"
  rm -rf "$stage"
  say "Qt $qt_version: configure (log: $work/build/log)"
  mkdir -p "$work/build"
  # The host tools (moc, rcc, uic, ...) are Debian's own Qt of the same version.
  # shellcheck disable=SC2086
  (cd "$work/build" && "$work/src/configure" -prefix "$stage" -xplatform win32-g++ \
    -qt-host-path /usr $qt_options -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DICU_ROOT="$icu_dir" -DBENCHTERM_WIN_PREFIX="$icu_dir" >log 2>&1) ||
    { tail -n 60 "$work/build/log" >&2; die "Qt configure failed (log: $work/build/log)"; }
  grep -q 'ICU .* yes' "$work/build/config.summary" ||
    die "Qt was configured without ICU (see $work/build/config.summary)"
  say "Qt $qt_version: build (about half an hour on two busy cores)"
  (cd "$work/build" && cmake --build . --parallel "$jobs" >>log 2>&1 &&
    cmake --install . >>log 2>&1) ||
    { tail -n 60 "$work/build/log" >&2; die "Qt build failed (log: $work/build/log)"; }
  local f
  for f in "${qt_files[@]}"; do [ -e "$stage/$f" ] || die "Qt build lacks $f"; done
  finish "$stage" "$(qt_key)"
  rm -rf "$work"
}

# --- libpq ----------------------------------------------------------------------------------
libpq_files=(bin/libpq.dll lib/libpq.a include/libpq-fe.h lib/pkgconfig/libpq.pc)
libpq_options="--without-readline --without-zlib --without-icu --without-openssl --without-gssapi --without-ldap"
libpq_key() { echo "libpq $libpq_version $libpq_options $(compiler_id)" | digest; }

build_libpq() {
  local work="$cache/work/libpq" stage="$libpq_dir"
  rm -rf "$stage"
  say "libpq $libpq_version: Windows build"
  # shellcheck disable=SC2086
  (cd "$work/src" && ./configure --host="$triple" --prefix="$stage" $libpq_options \
    CC="$triple-gcc-posix" CFLAGS="-O2" >log 2>&1 &&
    make -C src/include install >>log 2>&1 &&
    make -C src/interfaces/libpq -j"$jobs" install >>log 2>&1 &&
    make -C src/bin/pg_config install >>log 2>&1) ||
    { tail -n 40 "$work/src/log" >&2; die "libpq build failed (log: $work/src/log)"; }
  local f
  for f in "$stage"/lib/*.dll; do [ -e "$f" ] && mv "$f" "$stage/bin/"; done
  for f in "${libpq_files[@]}"; do [ -e "$stage/$f" ] || die "libpq build lacks $f"; done
  finish "$stage" "$(libpq_key)"
  rm -rf "$work"
}

# --------------------------------------------------------------------------------------------
# The whole run is one function, read before it starts: the script may be edited meanwhile.
main() {
  check_only=0
  [ "${1:-}" = "--check" ] && check_only=1

  for tool in "$triple-g++-posix" "$triple-gcc-posix" dpkg-source apt-get cmake ninja; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
  done
  mkdir -p "$cache/work"
  [ "$check_only" -eq 1 ] || ensure_deb_src

  local icu_versions qt_version_host libpq_versions
  icu_versions="$(source_versions icu)"
  libpq_versions="$(source_versions postgresql-15)"
  [ -n "$icu_versions" ] && [ -n "$libpq_versions" ] ||
    die "apt-cache knows no source of icu or postgresql-15 (is there a deb-src entry?)"
  # Qt is the version of Debian's own Qt, whose tools the cross build uses.
  qt_version_host="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)"
  [ -n "$qt_version_host" ] || die "qt6-base-dev-tools is not installed (the host tools)"
  source_versions qt6-base | grep -qx "$qt_version_host" ||
    die "the mirror lists no qt6-base source $qt_version_host, the version of the host tools"

  # shellcheck disable=SC2086
  pick icu icu $icu_versions
  pick qt qt6-base "$qt_version_host"
  # shellcheck disable=SC2086
  pick libpq postgresql-15 $libpq_versions
  rmdir "$cache/work" 2>/dev/null || true
  echo "icu=$icu_dir"
  echo "qt=$qt_dir"
  echo "libpq=$libpq_dir"
}

main "$@"; exit
