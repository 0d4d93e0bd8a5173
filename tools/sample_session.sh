#!/usr/bin/env bash
# tools/sample_session.sh [STRDEMO]: prints, in UTF-8, what a user sees in a
# terminal when typing 7 (a wrong entry), 2 (a demonstration) and 4 at
# strdemo: the README's sample session. The program runs in a pseudo-terminal
# (script(1)), so what the user types is echoed where it was typed; the input
# is paced to come after each prompt.
set -euo pipefail
cd "$(dirname "$0")/.."
strdemo=${1:-build/release/bin/strdemo}
{ sleep 0.5; printf '7\n'; sleep 0.5; printf '2\n'; sleep 2.5; printf '4\n'; sleep 0.5; } |
  script --quiet --return --command "$strdemo" /dev/null | tr -d '\r' | iconv -f latin1 -t utf-8
