#!/usr/bin/env bash
# scripts/windows.sh [LINUX_BUILD]: the Windows program, built and tested on this machine.
#   1. ICU, Qt and libpq for Windows (scripts/windows-deps.sh: from Debian's source packages,
#      built once and cached under ~/.cache/benchterm/windows);
#   2. benchterm.exe and its unit tests, cross-built into build-win/ with Debian's mingw-w64
#      (cmake/windows-toolchain.cmake);
#   3. the program folder build-win/deploy/benchterm: benchterm.exe, the DLLs its import tables
#      name (and theirs, found by walking them with objdump -p), the Qt plugins it loads, the
#      README, the operator's guide and the sample files; whatever the tables name that is neither there nor a Windows system DLL stops
#      the build;
#   4. under Wine, in a private prefix (build-win/wine): the unit tests (ctest, Wine as the
#      cross-compiling emulator); then the program on an Xvfb of its own, COM1 mapped to a
#      pseudo-terminal where the Linux simulated switch runs, through the upgrade and MAC
#      courses of the real-input tests (LINUX_BUILD, default build/, holds them);
#   5. the installer build-win/benchterm-VERSION-setup.exe (makensis), installed silently
#      under Wine, the installed program started, then uninstalled.
# Wine's own messages go to build-win/wine.log. The Wine server of the private prefix is
# stopped at the end, whatever happened.
set -euo pipefail
# The whole run is one function, read before it starts: the script may be edited meanwhile.
main() {
  cd "$(dirname "$0")/.."
  root="$PWD"
  linux_build="$(cd "${1:-build}" && pwd)"
  build="$root/build-win"
  triple=x86_64-w64-mingw32
  mkdir -p "$build"

  say() { echo "windows: $*"; }
  die() {
    echo "windows: $*" >&2
    exit 1
  }

  # --- 1. the libraries -----------------------------------------------------------------------
  started=$SECONDS
  deps="$(scripts/windows-deps.sh)" || die "the Windows libraries could not be built (above)"
  icu="$(sed -n 's/^icu=//p' <<<"$deps")"
  qt="$(sed -n 's/^qt=//p' <<<"$deps")"
  libpq="$(sed -n 's/^libpq=//p' <<<"$deps")"
  say "libraries ready in $((SECONDS - started)) s: $qt"

  # --- the private Wine prefix ----------------------------------------------------------------
  # Everything Wine-related reads this file: the wrappers (scripts/wine-run.sh) too.
  runtime_dirs=()
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    f="$("$triple-g++-posix" -print-file-name="$dll")"
    [ -f "$f" ] || die "the compiler's $dll is missing"
    runtime_dirs+=("$(dirname "$f")")
  done
  wine_system="$(dirname "$(find /usr/lib -path '*wine/x86_64-windows/kernel32.dll' -print -quit)")"
  [ -f "$wine_system/kernel32.dll" ] || die "Wine's 64-bit system DLLs were not found"
  winpath() { printf 'Z:%s' "${1//\//\\}"; }
  dll_path=""
  for d in "$qt/bin" "$icu/bin" "$libpq/bin" "${runtime_dirs[@]}"; do
    dll_path+="$(winpath "$d");"
  done
  cat >"$build/wine-env" <<EOF
# Written by scripts/windows.sh: the private Wine prefix of this build and what runs in it.
export WINEPREFIX='$build/wine'
export WINEARCH=win64
# No .NET or browser engine to install, no menu entries or file types on this desktop.
export WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
export WINEDEBUG='fixme-all'
# For the unit tests (scripts/wine-run.sh) only: the deployed program finds its own.
BENCHTERM_WINE_DLL_PATH='$dll_path'
BENCHTERM_WINE_PLUGIN_PATH='$(winpath "$qt/plugins")'
export BENCHTERM_WINE_LOG='$build/wine.log'
# COM1 of the prefix is this link; a test points it at its pseudo-terminal.
export BENCHTERM_WINE_COM1='$build/com1'
EOF
  # shellcheck source=/dev/null
  source "$build/wine-env"
  : >"$BENCHTERM_WINE_LOG"

  stop_wine() { wineserver -k 2>/dev/null || true; }
  trap stop_wine EXIT
  trap 'exit 130' INT TERM HUP

  if [ ! -f "$WINEPREFIX/.benchterm-ready" ]; then
    say "a private Wine prefix in $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    (unset DISPLAY; wineboot -i) >>"$BENCHTERM_WINE_LOG" 2>&1 ||
      die "wineboot failed (see $BENCHTERM_WINE_LOG)"
    # COM1 is the link (Wine rewrites its dosdevices link from this key when it starts). The
    # Chinese fonts a bench PC has are Debian's Noto CJK here.
    regs=("HKLM\\Software\\Wine\\Ports|COM1|$BENCHTERM_WINE_COM1")
    for font in SimSun NSimSun 宋体 新宋体 SimHei 黑体 "Microsoft YaHei" 微软雅黑; do
      regs+=("HKCU\\Software\\Wine\\Fonts\\Replacements|$font|Noto Sans CJK SC")
    done
    for r in "${regs[@]}"; do
      IFS='|' read -r key name value <<<"$r"
      wine reg add "$key" /v "$name" /d "$value" /f >>"$BENCHTERM_WINE_LOG" 2>&1 ||
        die "could not set $key\\$name in the Wine prefix (see $BENCHTERM_WINE_LOG)"
    done
    timeout 120 wineserver -w
    touch "$WINEPREFIX/.benchterm-ready"
  fi

  # --- 2. the cross build ---------------------------------------------------------------------
  started=$SECONDS
  if [ ! -f "$build/build.ninja" ]; then
    PKG_CONFIG_LIBDIR="$libpq/lib/pkgconfig" PKG_CONFIG_PATH="" \
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-toolchain.cmake" \
      -DBENCHTERM_WIN_PREFIX="$qt;$icu;$libpq" \
      -DQT_HOST_PATH=/usr \
      -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh;$build/wine-env" >/dev/null ||
      die "configuring the Windows build failed"
  fi
  PKG_CONFIG_LIBDIR="$libpq/lib/pkgconfig" PKG_CONFIG_PATH="" cmake --build "$build"
  say "cross build done in $((SECONDS - started)) s"

  # --- 3. the program folder ------------------------------------------------------------------
  deploy="$build/deploy/benchterm"
  rm -rf "$build/deploy"
  # The plugins Qt loads by name: the Windows platform, its style, the JPEG reader (the
  # pictures top.jpg and top1.jpg).
  mkdir -p "$deploy/platforms" "$deploy/styles" "$deploy/imageformats"
  cp "$build/src/benchterm.exe" "$deploy/"
  cp "$qt/plugins/platforms/qwindows.dll" "$deploy/platforms/"
  cp "$qt/plugins/imageformats/qjpeg.dll" "$deploy/imageformats/"
  for style in "$qt"/plugins/styles/*.dll; do [ -f "$style" ] && cp "$style" "$deploy/styles/"; done
  cp README.md "$deploy/"
  # The operator's guide as the Linux build made it (HTML and its pictures; the Start-menu
  # entry 操作手册 and --guide open guide\index.html) and the sample files of a program folder.
  [ -f "$linux_build/guide/index.html" ] || die "no operator's guide in $linux_build/guide"
  mkdir -p "$deploy/guide/images" "$deploy/samples"
  cp "$linux_build"/guide/*.html "$linux_build/guide/guide.css" "$deploy/guide/"
  cp "$linux_build"/guide/images/*.png "$deploy/guide/images/"
  cp data/samples/* "$deploy/samples/"
  [ -d docs ] && find docs -maxdepth 1 -name '*.md' -exec cp {} "$deploy/" \;
  search=("$qt/bin" "$icu/bin" "$libpq/bin" "${runtime_dirs[@]}")
  find_dll() {
    local d f
    for d in "${search[@]}"; do
      f="$(find "$d" -maxdepth 1 -iname "$1" -print -quit)"
      [ -n "$f" ] && { echo "$f"; return 0; }
    done
    return 1
  }
  declare -A seen=()
  queue=("$deploy/benchterm.exe" "$deploy"/*/*.dll)
  while ((${#queue[@]})); do
    file="${queue[0]}"
    queue=("${queue[@]:1}")
    [ -f "$file" ] || continue
    while read -r dll; do
      key="${dll,,}"
      [ -n "${seen[$key]:-}" ] && continue
      seen[$key]=1
      if src="$(find_dll "$dll")"; then
        cp "$src" "$deploy/"
        queue+=("$deploy/$(basename "$src")")
      elif [[ "$key" == api-ms-win-* || "$key" == ext-ms-win-* ]] ||
        [ -n "$(find "$wine_system" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
        : # a Windows system DLL, or an API set the system's loader resolves
      else
        die "$(basename "$file") needs $dll, which is neither built here nor a Windows DLL"
      fi
    done < <("$triple-objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
  done
  find "$deploy" -name '*.dll' -o -name '*.exe' | xargs "$triple-strip" --strip-unneeded
  say "program folder: $(find "$deploy" -type f | wc -l) files, $(du -sh "$deploy" | cut -f1)"

  # --- 4. the tests under Wine ----------------------------------------------------------------
  started=$SECONDS
  say "unit tests under Wine"
  ctest --test-dir "$build" --output-on-failure ||
    die "the unit tests failed under Wine (Wine's messages: $BENCHTERM_WINE_LOG)"
  say "unit tests done in $((SECONDS - started)) s"

  started=$SECONDS
  realinput="$linux_build/tests/realinput_tests"
  [ -x "$realinput" ] || die "$realinput is missing: build the Linux program first"
  cat >"$build/benchterm-under-wine" <<EOF
#!/bin/sh
exec '$root/scripts/wine-program.sh' '$build/wine-env' '$deploy/benchterm.exe' "\$@"
EOF
  chmod +x "$build/benchterm-under-wine"
  say "the program under Wine, driven through its own X server"
  # The unit tests' Wine session has no window driver; the program starts one of its own.
  stop_wine
  timeout 120 wineserver -w || true
  BENCHTERM_PROGRAM_UNDER_TEST="$build/benchterm-under-wine" \
    "$realinput" --gtest_filter='Courses.*:PortBox.*' ||
    die "the Windows program failed its real-input tests (Wine's messages: $BENCHTERM_WINE_LOG)"
  say "program under Wine done in $((SECONDS - started)) s"

  # --- 5. the installer -----------------------------------------------------------------------
  started=$SECONDS
  scripts/windows-installer.sh "$build" "$deploy" ||
    die "the installer failed (Wine's messages: $BENCHTERM_WINE_LOG)"
  say "installer done in $((SECONDS - started)) s"
}

main "$@"; exit
