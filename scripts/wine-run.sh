#!/usr/bin/env bash
# scripts/wine-run.sh ENV_FILE PROGRAM.exe [ARGS...]: runs a Windows program of the build
# under Wine, in the build's private prefix (ENV_FILE, written by scripts/windows.sh, says
# which, and where the Windows libraries are). The program's standard output passes through;
# standard error, where Wine also talks, is appended to the build's Wine log. The Windows
# build's CTest uses it as its cross-compiling emulator.
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
shift
exec wine "$@" 2>>"$BENCHTERM_WINE_LOG"
