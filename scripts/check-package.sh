#!/usr/bin/env bash
# Checks what a build folder installs and packages, as a bench PC will get it:
#   the file list of `cmake --install`, the desktop entry (desktop-file-validate) and the
#   AppStream metainfo (appstreamcli validate); `cpack -G DEB`, the package's file list and
#   dependencies, lintian without errors; the packaged program unpacked and started the way
#   its desktop entry starts it: --version answers, with no option its files go to
#   ~/benchterm, and the entry's action "操作手册" opens the installed guide, whose pictures
#   are all there; the sample files are there with what the guide promises.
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
expected="$(LC_ALL=C sort <<<"usr/bin/benchterm
usr/bin/benchterm-switchsim
usr/share/applications/benchterm.desktop
usr/share/benchterm/guide/en.html
usr/share/benchterm/guide/guide.css
$(cd "$build/guide" && ls images/*.png | sed 's|^|usr/share/benchterm/guide/|')
usr/share/benchterm/guide/index.html
usr/share/benchterm/samples/BIOS.txt
usr/share/benchterm/samples/MACautro.txt
usr/share/benchterm/samples/OS.txt
usr/share/benchterm/samples/erase.txt
usr/share/benchterm/samples/test.txt
usr/share/doc/benchterm/README.md
usr/share/doc/benchterm/changelog.gz
usr/share/doc/benchterm/copyright
usr/share/icons/hicolor/scalable/apps/benchterm.svg
usr/share/man/man1/benchterm-switchsim.1.gz
usr/share/man/man1/benchterm.1.gz
usr/share/metainfo/org.benchterm.benchterm.metainfo.xml")"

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

rm -f "$build"/package/*.deb
deb="$build/package/benchterm_${version}_$(dpkg --print-architecture).deb"
if [ "$build" = "$PWD/build" ]; then
  # The README's package commands, as written, from the top of the checkout: all but the
  # install, whose package must be the one they made.
  echo "-- the README's package commands"
  commands="$(awk '/^<!-- package-commands -->$/ {on = 1; next}
                   on == 1 && /^```/ {on = 2; next}
                   on == 2 && /^```/ {exit}
                   on == 2 {print}' README.md)"
  [ -n "$commands" ] || fail "the README has no package commands"
  while IFS= read -r line; do
    line="${line%%#*}"
    if [[ "$line" == sudo\ apt\ install\ * ]]; then
      read -r installs _ <<<"${line#sudo apt install }"
      [ "$(readlink -f "$installs")" = "$deb" ] || fail "the README installs $installs, not $deb"
    elif [ -n "${line// /}" ]; then
      echo "\$ $line"
      bash -c "set -e; $line" >/dev/null || fail "the README's '$line' failed"
    fi
  done <<<"$commands"
else
  echo "-- cpack -G DEB"
  (cd "$build" && cpack -G DEB >/dev/null)
fi
[ -f "$deb" ] || fail "no package $deb"
packaged="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)"
[ "$packaged" = "$expected" ] || fail "packaged files differ:
$(diff <(echo "$expected") <(echo "$packaged"))"
depends="$(dpkg-deb -f "$deb" Depends)"
for d in fonts-noto-cjk xdg-utils libqt6widgets6 libqt6serialport6 libpq5 libc6; do
  [[ ", $depends," == *", $d"[\ ,]* ]] || fail "Depends lacks $d: $depends"
done
echo "Depends: $depends"
lintian --fail-on error "$deb"

echo "-- the packaged program"
dpkg-deb -x "$deb" "$tmp/root"
out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$tmp/root/usr/bin/benchterm" --version)"
[ "$out" = "benchterm $version" ] || fail "--version said: $out"
command="$(sed -n '/^\[Desktop Entry\]/,/^\[Desktop Action/{s/^Exec=//p}' \
  "$tmp/root/usr/share/applications/benchterm.desktop")"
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

# The menu entry's action "操作手册" opens the installed guide in the browser (xdg-open, here a
# stand-in that notes what it was given).
desktop="$tmp/root/usr/share/applications/benchterm.desktop"
grep -qx 'Actions=guide;' "$desktop" || fail "the desktop entry has no action guide"
action="$(sed -n '/^\[Desktop Action guide\]/,/^\[/{s/^Exec=//p}' "$desktop")"
sed -n '/^\[Desktop Action guide\]/,/^\[/p' "$desktop" | grep -qx 'Name=操作手册' ||
  fail "the action is not named 操作手册"
mkdir "$tmp/fakebin"
printf '#!/bin/sh\nprintf "%%s" "$1" >"%s/opened"\n' "$tmp" >"$tmp/fakebin/xdg-open"
chmod +x "$tmp/fakebin/xdg-open"
PATH="$tmp/fakebin:$tmp/root/usr/bin:$PATH" env -u DISPLAY -u WAYLAND_DISPLAY $action >/dev/null
for _ in $(seq 50); do
  [ -f "$tmp/opened" ] && break
  sleep 0.1
done
guide="$tmp/root/usr/share/benchterm/guide/index.html"
[ "$(cat "$tmp/opened" 2>/dev/null)" = "$(readlink -f "$guide")" ] ||
  fail "'$action' opened '$(cat "$tmp/opened" 2>/dev/null)', not $guide"
for picture in $(grep -o 'images/[^"]*\.png' "$guide" | sort -u); do
  [ -s "$tmp/root/usr/share/benchterm/guide/$picture" ] || fail "the guide shows $picture, not installed"
done
grep -q '消息表' "$guide" || fail "the installed guide has no message table"
zcat "$tmp/root/usr/share/man/man1/benchterm.1.gz" | grep -q '/usr/share/benchterm/guide/index.html' ||
  fail "the man page does not point to the guide"
# The samples: the list's header, and scripts that say what goes in them (and that the
# program sends nothing of them as they are: no line of them ends in CR).
samples="$tmp/root/usr/share/benchterm/samples"
head -c 30 "$samples/MACautro.txt" | grep -q 'MAC地址' || fail "MACautro.txt has no header"
for script in BIOS OS test erase; do
  grep -q '请删去这一行说明' "$samples/$script.txt" || fail "$script.txt says nothing"
  ! grep -q $'\r' "$samples/$script.txt" || fail "$script.txt holds a line the program would send"
done
echo "package $deb: files, validators, lintian, start-up, the guide and the samples checked"
