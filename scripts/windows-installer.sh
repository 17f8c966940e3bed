#!/usr/bin/env bash
# scripts/windows-installer.sh BUILD_WIN DEPLOY: makes the Windows installer of the program
# folder DEPLOY (data/windows/benchterm.nsi, makensis) as BUILD_WIN/benchterm-VERSION-setup.exe,
# then checks it as a bench PC gets it, under Wine in the build's private prefix (its
# wine-env, written by scripts/windows.sh):
#   the silent install puts every file of DEPLOY under Program Files\benchterm, with the
#   Start-menu entries (the program and its guide, 操作手册) and the uninstaller, and registers
#   the uninstaller with Windows;
#   the installed program answers --version and opens its window (on an Xvfb of its own);
#   the silent uninstall takes away all that it installed.
# The caller stops the Wine server.
set -euo pipefail
build="$(cd "$1" && pwd)"
deploy="$(cd "$2" && pwd)"
cd "$(dirname "$0")/.."
root="$PWD"
# shellcheck source=/dev/null
source "$build/wine-env"

fail() {
  echo "windows-installer: $*" >&2
  exit 1
}

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
setup="$build/benchterm-$version-setup.exe"

# The file list, from the folder itself: File lines to install, Delete lines to uninstall.
files="$build/installer-files.nsh"
winrel() { printf '%s' "${1//\//\\}"; }
{
  echo '!ifdef INSTALL_FILES'
  (cd "$deploy" && find . -type d | LC_ALL=C sort) | while read -r d; do
    d="${d#./}"
    [ "$d" = "." ] && d=""
    echo "SetOutPath \"\$INSTDIR${d:+\\$(winrel "$d")}\""
    find "$deploy/${d}" -maxdepth 1 -type f | LC_ALL=C sort | while read -r f; do
      echo "File \"$f\""
    done
  done
  echo '!endif'
  echo '!ifdef UNINSTALL_FILES'
  (cd "$deploy" && find . -type f | LC_ALL=C sort) | while read -r f; do
    echo "Delete \"\$INSTDIR\\$(winrel "${f#./}")\""
  done
  (cd "$deploy" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r d; do
    echo "RMDir \"\$INSTDIR\\$(winrel "${d#./}")\""
  done
  echo '!endif'
} >"$files"

rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$files" -DOUTFILE="$setup" \
  "$root/data/windows/benchterm.nsi" || fail "makensis failed"
[ -f "$setup" ] || fail "makensis made no $setup"
echo "installer: $setup ($(du -h "$setup" | cut -f1))"

# --- installed silently under Wine ----------------------------------------------------------
drive_c="$WINEPREFIX/drive_c"
target="$drive_c/Program Files/benchterm"
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/benchterm"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\benchterm'
# A left-over installation from an earlier run goes first.
if [ -x "$target/uninstall.exe" ] || [ -f "$target/uninstall.exe" ]; then
  wine "C:\\Program Files\\benchterm\\uninstall.exe" /S 2>>"$BENCHTERM_WINE_LOG" || true
  timeout 120 wineserver -w
fi
rm -rf "$target" "$menu"

wine "$setup" /S 2>>"$BENCHTERM_WINE_LOG" || fail "the silent install failed"
timeout 120 wineserver -w # the installer's own processes end
missing=0
while read -r f; do
  if ! cmp -s "$deploy/$f" "$target/$f"; then
    echo "windows-installer: not installed (or not the same): $f" >&2
    missing=1
  fi
done < <(cd "$deploy" && find . -type f | sed 's|^\./||')
[ "$missing" -eq 0 ] || fail "the install is incomplete"
[ -f "$target/uninstall.exe" ] || fail "no uninstaller installed"
[ -f "$menu/benchterm.lnk" ] || fail "no Start-menu entry ($menu/benchterm.lnk)"
[ -f "$menu/操作手册.lnk" ] || fail "no Start-menu entry for the guide ($menu/操作手册.lnk)"
[ -f "$target/guide/index.html" ] || fail "the operator's guide is not installed"
wine reg query "$uninstall_key" /v UninstallString 2>>"$BENCHTERM_WINE_LOG" | grep -q 'uninstall.exe' ||
  fail "the uninstaller is not registered with Windows"
echo "installed: $(find "$target" -type f | wc -l) files, Start-menu entry, uninstaller"

# --- the installed program starts ------------------------------------------------------------
got="$(wine "C:\\Program Files\\benchterm\\benchterm.exe" --version 2>>"$BENCHTERM_WINE_LOG" | tr -d '\r')"
[ "$got" = "benchterm $version" ] || fail "the installed program answered --version with: $got"

xvfb_pid=""
prog_pid=""
folder="$(mktemp -d)"
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$folder"
}
trap cleanup EXIT
# Xvfb picks a free display itself and says which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 200); do
  [ -s "$folder/display" ] && display=":$(head -n 1 "$folder/display")" && break
  sleep 0.1
done
[ -n "$display" ] || fail "Xvfb did not start"
for _ in $(seq 100); do
  xdpyinfo -display "$display" >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo -display "$display" >/dev/null 2>&1 || fail "Xvfb $display did not start"
# A Wine session started without a display (the runs above) has no window driver: the
# program starts a session of its own on the display.
wineserver -k 2>/dev/null || true
timeout 120 wineserver -w || true
DISPLAY="$display" BENCHTERM_DIR="Z:${folder//\//\\}" \
  wine "C:\\Program Files\\benchterm\\benchterm.exe" >/dev/null 2>>"$BENCHTERM_WINE_LOG" &
prog_pid=$!
window=""
for _ in $(seq 600); do
  window="$(DISPLAY="$display" xdotool search --onlyvisible --classname 'benchterm.exe' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  kill -0 "$prog_pid" 2>/dev/null || fail "the installed program ended before its window showed"
  sleep 0.1
done
if [ -z "$window" ]; then
  DISPLAY="$display" xwininfo -root -tree >&2 2>/dev/null || true
  fail "the installed program showed no window on $display within 60 s"
fi
sleep 2
if command -v import >/dev/null; then
  DISPLAY="$display" import -window root "$build/installed-program.png" 2>/dev/null || true
fi
kill "$prog_pid" 2>/dev/null || true
wait "$prog_pid" 2>/dev/null || true
prog_pid=""
wineserver -k 2>/dev/null || true
echo "the installed program started: window $window"

# --- uninstalled silently --------------------------------------------------------------------
# The uninstaller copies itself to a temporary folder and runs from there; wait for it.
wine "C:\\Program Files\\benchterm\\uninstall.exe" /S 2>>"$BENCHTERM_WINE_LOG" ||
  fail "the silent uninstall failed"
timeout 120 wineserver -w
left="$(cd "$drive_c/Program Files" && find benchterm -type f 2>/dev/null || true)"
[ -z "$left" ] || fail "the uninstall left files behind: $left"
[ ! -e "$menu" ] || fail "the uninstall left the Start-menu entry"
if wine reg query "$uninstall_key" >/dev/null 2>>"$BENCHTERM_WINE_LOG"; then
  fail "the uninstall left its registry entry"
fi
echo "uninstalled: nothing left behind"
