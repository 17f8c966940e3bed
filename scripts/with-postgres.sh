#!/usr/bin/env bash
# scripts/with-postgres.sh CMD [ARGS...]
#
# Runs CMD beside a throwaway PostgreSQL server of its own and returns CMD's exit status. The
# server lives in a fresh temporary folder, listens on a Unix socket in that folder only (no
# TCP), trusts its local users, and is stopped and deleted when CMD ends, whatever happened:
# CMD failing or aborting, this script interrupted (INT, TERM, HUP, passed on to CMD), or this
# script killed outright, alone or with its whole process tree (a watcher outside the tree
# then ends CMD and stops the server within a second).
#
# CMD finds the server through these variables:
#   BENCHTERM_TEST_PGHOST   the socket folder (libpq's host= for a Unix socket)
#   BENCHTERM_TEST_PGPORT   the port number, which names the socket file in that folder
#   BENCHTERM_TEST_PGUSER   the superuser the tests connect as (benchterm_test)
#   BENCHTERM_TEST_PGDATA   the data folder (pg_hba.conf is there; pg_ctl -D takes it)
#   BENCHTERM_TEST_PGBIN    the folder of initdb, pg_ctl, psql
#   BENCHTERM_TEST_PGLOG    the server's log file (pg_ctl -l)
#   BENCHTERM_TEST_PGRUNAS  the user that must run pg_ctl (postgres when this script runs as
#                           root, since the server refuses to run as root; empty otherwise)
# To stop or start the server from a test: [runuser -u $BENCHTERM_TEST_PGRUNAS --]
#   $BENCHTERM_TEST_PGBIN/pg_ctl -D $BENCHTERM_TEST_PGDATA -l $BENCHTERM_TEST_PGLOG -w start|stop
# (its settings are in postgresql.conf, so start needs no options).
#
# The PostgreSQL programs come from `pg_config --bindir`, else the newest
# /usr/lib/postgresql/*/bin (Debian's postgresql package). Nothing goes to standard output but
# CMD's own (test runners read it); the script's notes go to standard error.
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

find_bin() {
  local dir
  dir="$(pg_config --bindir 2>/dev/null || true)"
  if [ -n "$dir" ] && [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
    echo "$dir"
    return
  fi
  for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
      echo "$dir"
      return
    fi
  done
}

pgbin="$(find_bin)"
if [ -z "$pgbin" ]; then
  echo "with-postgres: no initdb/pg_ctl found (install the postgresql package)" >&2
  exit 2
fi

runas=""
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  runas=postgres
  if ! id "$runas" >/dev/null 2>&1; then
    echo "with-postgres: running as root needs the user $runas (postgresql package)" >&2
    exit 2
  fi
  as_server=(runuser -u "$runas" --)
fi

base="$(mktemp -d "${TMPDIR:-/tmp}/benchterm-pg.XXXXXX")" || exit 2
data="$base/data"
log="$base/server.log"
# A port number of its own: it names the socket file, and tells this server's processes apart.
port=$((20000 + ($$ % 20000)))

stop_server() {
  if [ -f "$data/postmaster.pid" ]; then
    "${as_server[@]}" "$pgbin/pg_ctl" -D "$data" -m immediate -w -t 30 stop >/dev/null 2>&1
  fi
}

cleanup() {
  stop_server
  rm -rf "$base"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ -n "$runas" ]; then
  chown "$runas" "$base"
fi
if ! "${as_server[@]}" "$pgbin/initdb" -D "$data" -U benchterm_test --auth=trust -E UTF8 \
  --no-locale --no-sync >"$base/initdb.log" 2>&1; then
  echo "with-postgres: initdb failed:" >&2
  cat "$base/initdb.log" >&2
  exit 2
fi
cat >>"$data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$base'
port = $port
max_connections = 50
EOF
if ! "${as_server[@]}" "$pgbin/pg_ctl" -D "$data" -l "$log" -w -t 60 start >/dev/null 2>&1; then
  echo "with-postgres: the server did not start:" >&2
  cat "$log" >&2
  exit 2
fi

export BENCHTERM_TEST_PGHOST="$base"
export BENCHTERM_TEST_PGPORT="$port"
export BENCHTERM_TEST_PGUSER=benchterm_test
export BENCHTERM_TEST_PGDATA="$data"
export BENCHTERM_TEST_PGBIN="$pgbin"
export BENCHTERM_TEST_PGLOG="$log"
export BENCHTERM_TEST_PGRUNAS="$runas"

# CMD runs as a child that this script waits for, so that a signal reaches the traps at once
# (bash holds traps while a foreground command runs): it is passed on to CMD, and the
# server is stopped once CMD has ended.
"$@" <&0 &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM
trap 'kill -INT "$child" 2>/dev/null' INT
trap 'kill -HUP "$child" 2>/dev/null' HUP

# A watcher for the case the traps never see: this script killed outright (SIGKILL, as a test
# runner's time limit does, which kills the script's whole process tree). Started outside
# that tree (the subshell that starts it ends at once), it ends CMD and stops the server once
# this script is gone; after a normal end it finds nothing left to do and ends as well.
script_pid=$$
(
  (
    while kill -0 "$script_pid" 2>/dev/null; do
      sleep 0.5
    done
    kill -TERM "$child" 2>/dev/null
    stop_server
    rm -rf "$base"
  ) </dev/null >/dev/null 2>&1 &
)

while :; do
  wait "$child" 2>/dev/null
  status=$?
  kill -0 "$child" 2>/dev/null || break
done
exit "$status"
