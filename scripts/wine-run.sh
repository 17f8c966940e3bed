#!/usr/bin/env bash
# scripts/wine-run.sh ENV_FILE PROGRAM.exe [ARGS...]: runs a Windows program of the build
# under Wine, in the build's private prefix (ENV_FILE, written by scripts/windows.sh, says
# which), with the Windows libraries and Qt plugins found where they were built (the deployed
# program does not need that: it has its own). The program's standard output passes through;
# standard error, where Wine also talks, is appended to the build's Wine log. The Windows
# build's CTest uses it as its cross-compiling emulator.
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
shift
export WINEPATH="$BENCHTERM_WINE_DLL_PATH" QT_PLUGIN_PATH="$BENCHTERM_WINE_PLUGIN_PATH"
exec wine "$@" 2>>"$BENCHTERM_WINE_LOG"
