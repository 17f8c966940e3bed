#!/usr/bin/env bash
# scripts/wine-program.sh ENV_FILE benchterm.exe [ARGS...]: the Windows benchterm under Wine,
# started the way the real-input tests start the Linux one (their BENCHTERM_PROGRAM_UNDER_TEST):
#   BENCHTERM_COM1 (a pseudo-terminal) becomes COM1 of the Wine prefix: the prefix maps COM1
#     to a link that is pointed at it here, and the program itself opens its native COM1;
#   BENCHTERM_DIR, a Linux folder, is handed over as the Windows path Wine gives it (Z:).
# Wine's own messages (and the program's standard error) go to the build's Wine log.
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
exe="$2"
shift 2
if [ -n "${BENCHTERM_COM1:-}" ]; then
  ln -sfn "$BENCHTERM_COM1" "$BENCHTERM_WINE_COM1"
  unset BENCHTERM_COM1
fi
if [ -n "${BENCHTERM_DIR:-}" ]; then
  BENCHTERM_DIR="Z:${BENCHTERM_DIR//\//\\}"
  export BENCHTERM_DIR
fi
exec wine "$exe" "$@" 2>>"$BENCHTERM_WINE_LOG"
