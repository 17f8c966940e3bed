#!/usr/bin/env bash
# tests/registry/with-two-postgres.sh CMD [ARGS...]
#
# Runs CMD beside two throwaway PostgreSQL servers, each started, and stopped whatever
# happens, by scripts/with-postgres.sh (the one runs inside the other): the inner one's
# variables are the usual BENCHTERM_TEST_PG*, the outer one's are the same names with PG2
# (BENCHTERM_TEST_PG2HOST, ...). Each listens on a Unix socket in its own folder only.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
with_postgres="$here/../../scripts/with-postgres.sh"
if [ -z "${BENCHTERM_TEST_TWO_PG_INNER:-}" ]; then
  exec "$with_postgres" env BENCHTERM_TEST_TWO_PG_INNER=1 "$0" "$@"
fi
unset BENCHTERM_TEST_TWO_PG_INNER
for v in HOST PORT USER DATA BIN LOG RUNAS; do
  name="BENCHTERM_TEST_PG$v"
  export "BENCHTERM_TEST_PG2$v=${!name}"
done
exec "$with_postgres" "$@"
