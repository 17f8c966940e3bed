#!/usr/bin/env bash
# Checks scripts/with-postgres.sh (its path is the argument): CMD reaches a server on a Unix
# socket only, through the variables; CMD's exit status comes back; and no server and no
# folder are left behind when CMD succeeds, fails, aborts, or the script is stopped or killed.
set -uo pipefail
script="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Nothing left of the server whose socket folder CMD wrote to $out/host, within 5 s.
expect_gone() {
  local what="$1" host
  host="$(cat "$out/host" 2>/dev/null)"
  [ -n "$host" ] || { fail "$what: CMD did not run"; return; }
  for _ in $(seq 50); do
    if [ ! -e "$host" ] && ! pgrep -f -- "$host/data" >/dev/null; then
      return
    fi
    sleep 0.1
  done
  fail "$what: the server in $host is still there"
}

note_host='echo "$BENCHTERM_TEST_PGHOST" >"$0/host"'

# The server answers as the superuser on its socket, with TCP off; CMD's status comes back.
"$script" bash -c "$note_host"'
  for v in PGHOST PGPORT PGUSER PGDATA PGBIN PGLOG; do
    n=BENCHTERM_TEST_$v; [ -n "${!n}" ] || echo "$n is not set" >>"$0/errors"
  done
  [ -d "$BENCHTERM_TEST_PGDATA" ] && [ -f "$BENCHTERM_TEST_PGLOG" ] || echo "no data folder or log" >>"$0/errors"
  "$BENCHTERM_TEST_PGBIN/psql" -X -At -h "$BENCHTERM_TEST_PGHOST" -p "$BENCHTERM_TEST_PGPORT" \
    -U "$BENCHTERM_TEST_PGUSER" -d postgres -c "SELECT current_setting('"'"'listen_addresses'"'"') = '"'"''"'"'" \
    >"$0/tcp-off" || echo "psql failed" >>"$0/errors"
  exit 7' "$out"
status=$?
[ "$status" -eq 7 ] || fail "CMD's status 7 came back as $status"
[ ! -s "$out/errors" ] || fail "$(cat "$out/errors")"
[ "$(cat "$out/tcp-off" 2>/dev/null)" = t ] || fail "listen_addresses is not empty"
expect_gone "CMD failed"

# CMD aborts.
rm -f "$out/host"
"$script" bash -c "$note_host"'; kill -ABRT $$' "$out"
status=$?
[ "$status" -eq 134 ] || fail "an aborted CMD came back as $status, not 134"
expect_gone "CMD aborted"

# The script and, as a test runner's time limit does it, everything below it: each process
# stopped, its children killed the same way, then itself killed.
kill_tree() {
  local p
  kill -STOP "$1" 2>/dev/null
  for p in $(pgrep -P "$1"); do
    kill_tree "$p"
  done
  kill -KILL "$1" 2>/dev/null
}

# The script gets a signal while CMD runs: TERM is passed on to CMD and the traps stop the
# server; KILL leaves the traps no chance, and the script's watcher ends CMD and stops the
# server, also when the whole process tree is killed.
signal_while_running() {
  local how="$1" expected="$2" runner status cmd
  rm -f "$out/host" "$out/cmd"
  "$script" bash -c "$note_host"'; echo $$ >"$0/cmd"; exec sleep 60' "$out" &
  runner=$!
  for _ in $(seq 100); do [ -s "$out/cmd" ] && break; sleep 0.1; done
  cmd="$(cat "$out/cmd")"
  case "$how" in
    tree) kill_tree "$runner" ;;
    *) kill -"$how" "$runner" ;;
  esac
  wait "$runner" 2>/dev/null
  status=$?
  [ "$status" -eq "$expected" ] || fail "after $how the script came back as $status, not $expected"
  expect_gone "script got $how"
  for _ in $(seq 50); do kill -0 "$cmd" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$cmd" 2>/dev/null; then
    fail "after $how CMD is still running"
    kill -KILL "$cmd"
  fi
}
signal_while_running TERM 143
signal_while_running KILL 137
signal_while_running tree 137

if [ "$failures" -eq 0 ]; then
  echo "with-postgres.sh: all checks passed"
fi
exit $((failures > 0))
