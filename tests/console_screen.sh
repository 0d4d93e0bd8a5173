#!/usr/bin/env bash
# console_screen.sh COMMAND...: runs COMMAND (a Windows program under Wine)
# in a pseudo-terminal, so that its standard output is a console, and exits
# with its status (77: skipped, when `script` is missing).
set -euo pipefail
command -v script >/dev/null || { echo "script (util-linux) is missing"; exit 77; }
# script's -c takes one command line; each word is quoted for the shell.
exec script -q -e -f -c "$(printf '%q ' "$@")" /dev/null </dev/null
