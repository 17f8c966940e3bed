#!/usr/bin/env bash
# ./run --demo --replay LOG: the demo's switch on COM1 plays the log once it is powered on,
# waits where the recorded switch waited, takes the address sent in place of the recorded one,
# and the result is in the demo folder. The test plays the terminal on COM1.
#   tests/program/demo-replay.sh BUILD_DIR
set -euo pipefail
set -m # the demo runs as a job of its own, which a Ctrl+C (SIGINT) reaches as in a terminal
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
# shellcheck source=demo-start.sh
source "$root/tests/program/demo-start.sh"
tmp="$(mktemp -d)"
out="$tmp/out"
demo=""
cleanup() {
  if [ -n "$demo" ] && kill -0 "$demo" 2>/dev/null; then
    kill -INT "$demo" 2>/dev/null || true
    wait "$demo" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "$1"
  echo "--- demo shell:"
  cat "$out"
  exit 1
}

printf '\r\nSerial number: SN1\r\nBIOS BOOTING[Ctrl+B Enter BIOS]...\r\n\r\n[Boot]: m 00-1a-2b-3c-4d-00\r\nMAC address: 00:1a:2b:3c:4d:00\r\n' \
  >"$tmp/recorded.txt"
start_demo "$out" "$build" --replay "$tmp/recorded.txt" --wait-ms 20000
folder="$(sed -n 's/^Demo folder: //p' "$out")"
pid="$(sed -n 's/.*kill -USR1 \([0-9]*\).*/\1/p' "$out")"
[ -n "$folder" ] && [ -L "$folder/COM1" ] && [ -n "$pid" ] || fail "the demo did not start"

# Reads what the switch prints until it has printed $1 (10 s at most).
seen=""
expect() {
  local c
  SECONDS=0
  while [[ "$seen" != *"$1"* ]]; do
    ((SECONDS < 10)) || fail "the switch did not print \"$1\"; it printed: $seen"
    IFS= read -r -s -n 1 -t 1 -u 4 c || continue
    seen+="${c:-$'\n'}"
  done
}
exec 4<>"$folder/COM1"
kill -USR1 "$pid"
expect 'BIOS BOOTING[Ctrl+B Enter BIOS]...'
printf '\002' >&4
expect '[Boot]: '
printf 'm 00-aa-bb-cc-dd-ee\r\n' >&4
expect 'MAC address: 00:aa:bb:cc:dd:ee'
exec 4>&-
for _ in $(seq 100); do
  grep -q 'result: PASSED' "$folder/replay-result.txt" 2>/dev/null && break
  sleep 0.1
done
grep -q 'result: PASSED' "$folder/replay-result.txt" 2>/dev/null ||
  fail "no result PASSED in $folder/replay-result.txt: $(cat "$folder/replay-result.txt" 2>&1)"
grep -q 'PASSED: the terminal followed all 2 waits of recorded.txt' "$out" ||
  fail "the demo shell did not show the result"
echo "the demo's replayed switch followed the terminal; $folder/replay-result.txt:"
cat "$folder/replay-result.txt"
