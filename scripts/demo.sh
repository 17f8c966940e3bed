#!/usr/bin/env bash
# The demo: benchterm wired to the simulated switch on COM1, in a fresh working folder.
#   scripts/demo.sh BUILD_DIR [--replay LOG [options]]   (./run --demo calls it with "build")
# With --replay the switch plays a recorded console log (the options after BUILD_DIR go to
# benchterm-switchsim); its result file is replay-result.txt in the demo folder.
# The folder gets a copy of demo/ (scripts, MAC list, pictures). Closing the window ends the
# demo and keeps the folder, so the capture log, the MAC report and the simulator's own record
# can be looked at; Ctrl+C in this shell ends the demo and removes the folder.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
shift || true
replay=""
for ((i = 1; i <= $#; i++)); do
  if [ "${!i}" = "--replay" ]; then
    j=$((i + 1))
    replay="${!j:-}"
  fi
done
if [ $# -gt 0 ] && [ -z "$replay" ]; then
  echo "demo: options for the switch go with --replay LOG" >&2
  exit 2
fi
if [ -n "$replay" ] && [ ! -r "$replay" ]; then
  echo "demo: cannot read the log to replay: $replay" >&2
  exit 2
fi
sim="$build/tools/switchsim/benchterm-switchsim"
app="$build/src/benchterm"
for program in "$sim" "$app"; do
  if [ ! -x "$program" ]; then
    echo "demo: $program is not built" >&2
    exit 1
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/benchterm-demo.XXXXXX")"
cp -R "$root/demo/." "$work/"
# The switches of the production run carry the serial numbers of the MAC list.
grep -a -- '-' "$work/MACautro.txt" | cut -f1 | tr -d '\r' >"$work/serials.txt"

sim_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then
    kill -TERM "$app_pid" 2>/dev/null || true
  fi
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  exec 3>&- 2>/dev/null || true
  rm -f "$work/.power"
}
interrupted() {
  cleanup
  rm -rf "$work"
  echo
  echo "Demo ended; its folder $work is removed."
  exit 130
}
trap cleanup EXIT
trap interrupted INT
trap 'exit 143' TERM

# The simulator reads "power" from this pipe: Enter in this shell power-cycles the switch.
mkfifo "$work/.power"
if [ -n "$replay" ]; then
  "$sim" --link "$work/COM1" --result "$work/replay-result.txt" "$@" \
    <"$work/.power" >"$work/switchsim.out" &
else
  "$sim" --link "$work/COM1" --break-ms 6000 --restart-ms 0 \
    --serials "$work/serials.txt" --next-ms 3000 --record "$work/switchsim-record.txt" \
    <"$work/.power" >"$work/switchsim.out" &
fi
sim_pid=$!
exec 3>"$work/.power"

for _ in $(seq 50); do
  [ -L "$work/COM1" ] && break
  sleep 0.1
done
if [ ! -L "$work/COM1" ]; then
  echo "demo: the simulated switch did not start:" >&2
  cat "$work/switchsim.out" >&2
  exit 1
fi

export BENCHTERM_COM1="$work/COM1"
export BENCHTERM_DIR="$work"
if [ -n "$replay" ]; then
  cat <<EOF
Demo folder: $work
Replayed switch on COM1 ($(head -n1 "$work/switchsim.out")): it plays $replay.
In the window: click the small box at the right, type 1, Enter, answer Yes for 9600, then set
up the job as for a real switch (machine control, and Esc for a MAC run).
The replayed switch is off: press Enter here to power it on (or: kill -USR1 $sim_pid); it
plays the log from its start and waits wherever the recorded switch waited for the terminal. What the terminal sends that
differs from the recording is reported here and in $work/replay-result.txt.
Enter again plays the log again (the next switch of a MAC run).
End the demo: close the window (the folder is kept), or Ctrl+C here (the folder is removed).
EOF
else
  cat <<EOF
Demo folder: $work
Simulated switch on COM1 ($(head -n1 "$work/switchsim.out")), 6 s to break in at each boot.
In the window: click the small box at the right, type 1, Enter, answer Yes for 9600.
Press Enter here to power-cycle the switch (or: kill -USR1 $sim_pid). Like a real switch,
it stays off after "Please TURN OFF the power and RESTART again." until you press Enter.
After the last switch of the MAC list it stays off too; Enter then brings a plain switch.
End the demo: close the window (the folder is kept), or Ctrl+C here (the folder is removed).
EOF
fi

"$app" &
app_pid=$!
status=0
if [ -t 0 ]; then
  while kill -0 "$app_pid" 2>/dev/null; do
    if read -r -t 1 _; then
      echo power >&3
      echo "switch power-cycled"
    elif [ $? -le 128 ]; then
      break # end of input: just wait for the window
    fi
  done
fi
wait "$app_pid" || status=$?
app_pid=""
echo "Demo folder kept: $work"
exit "$status"
