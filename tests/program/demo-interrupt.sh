#!/usr/bin/env bash
# ./run --demo ended as its README says: Ctrl+C in the demo shell stops the window and the
# simulated switch and removes the demo folder under /tmp.
#   tests/program/demo-interrupt.sh BUILD_DIR
set -euo pipefail
set -m # the demo runs as a job of its own, which a Ctrl+C (SIGINT) reaches as in a terminal
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
# shellcheck source=demo-start.sh
source "$root/tests/program/demo-start.sh"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
start_demo "$out" "$build"
folder="$(sed -n 's/^Demo folder: //p' "$out")"
if [ -z "$folder" ] || [ ! -d "$folder" ]; then
  echo "the demo did not start:"; cat "$out"; exit 1
fi
sleep 1
kill -INT "$demo"
status=0
wait "$demo" || status=$?
if [ -e "$folder" ]; then
  echo "Ctrl+C left the demo folder $folder"; cat "$out"; rm -rf "$folder"; exit 1
fi
if pgrep -f "$folder" >/dev/null; then
  echo "Ctrl+C left processes of the demo running:"; pgrep -af "$folder"; exit 1
fi
grep -q "is removed" "$out" || { echo "the demo did not say it ended:"; cat "$out"; exit 1; }
echo "Ctrl+C ended the demo (exit $status) and removed $folder"
