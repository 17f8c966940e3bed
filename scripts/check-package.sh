#!/usr/bin/env bash
# Checks what a build folder installs and packages, as a bench PC will get it:
#   the file list of `cmake --install`, the desktop entry (desktop-file-validate) and the
#   AppStream metainfo (appstreamcli validate); `cpack -G DEB`, the package's file list and
#   dependencies, lintian without errors; the packaged program unpacked and started the way
#   its desktop entry starts it: --version answers, and with no option its files go to
#   ~/benchterm.
# Usage: scripts/check-package.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
cd "$(dirname "$0")/.."
tmp="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
expected="usr/bin/benchterm
usr/bin/benchterm-switchsim
usr/share/applications/benchterm.desktop
usr/share/doc/benchterm/README.md
usr/share/doc/benchterm/changelog.gz
usr/share/doc/benchterm/copyright
usr/share/icons/hicolor/scalable/apps/benchterm.svg
usr/share/man/man1/benchterm-switchsim.1.gz
usr/share/man/man1/benchterm.1.gz
usr/share/metainfo/org.benchterm.benchterm.metainfo.xml"

fail() {
  echo "check-package: $*" >&2
  exit 1
}

echo "-- cmake --install"
cmake --install "$build" --prefix "$tmp/install/usr" >/dev/null
installed="$(cd "$tmp/install" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
[ "$installed" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$installed"))"
desktop-file-validate "$tmp/install/usr/share/applications/benchterm.desktop"
appstreamcli validate --no-net "$tmp/install/usr/share/metainfo/org.benchterm.benchterm.metainfo.xml"

echo "-- cpack -G DEB"
rm -f "$build"/package/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$build/package/benchterm_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb"
packaged="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)"
[ "$packaged" = "$expected" ] || fail "packaged files differ:
$(diff <(echo "$expected") <(echo "$packaged"))"
depends="$(dpkg-deb -f "$deb" Depends)"
for d in fonts-noto-cjk libqt6widgets6 libqt6serialport6 libpq5 libc6; do
  [[ ", $depends," == *", $d"[\ ,]* ]] || fail "Depends lacks $d: $depends"
done
echo "Depends: $depends"
lintian --fail-on error "$deb"

echo "-- the packaged program"
dpkg-deb -x "$deb" "$tmp/root"
out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$tmp/root/usr/bin/benchterm" --version)"
[ "$out" = "benchterm $version" ] || fail "--version said: $out"
command="$(sed -n 's/^Exec=//p' "$tmp/root/usr/share/applications/benchterm.desktop")"
mkdir "$tmp/home"
HOME="$tmp/home" QT_QPA_PLATFORM=offscreen PATH="$tmp/root/usr/bin:$PATH" \
  env -u BENCHTERM_DIR $command >"$tmp/run.log" 2>&1 &
pid=$!
for _ in $(seq 200); do
  [ -f "$tmp/home/benchterm/110.txt" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -f "$tmp/home/benchterm/110.txt" ] || fail "started as '$command', no files in ~/benchterm: $(cat "$tmp/run.log")"
[ ! -e "$tmp/root/usr/bin/110.txt" ] || fail "files were written beside the installed program"
echo "package $deb: files, validators, lintian and start-up checked"
