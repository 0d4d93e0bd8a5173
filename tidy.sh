#!/usr/bin/env bash
# tidy.sh: clang-tidy over every source, with the flags of the dev build, and
# the format check. Fails on the first finding.
set -euo pipefail
cd "$(dirname "$0")"
[ -f build/dev/compile_commands.json ] || cmake --preset dev >/dev/null
files=$(git ls-files '*.cpp' '*.hpp')
clang-format --dry-run -Werror $files
echo "clang-format: clean"
git ls-files '*.cpp' | xargs -P 2 -n 4 clang-tidy -p build/dev --quiet
echo "clang-tidy: clean"
