#!/usr/bin/env bash
# tidy.sh: the format check, then clang-tidy over every source (tests and
# benchmarks included) with the flags of the build. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")"
# Configuring is enough: clang-tidy reads the compile commands.
cmake --preset dev -B build/tidy -DDEMO_BUILD_BENCHMARKS=ON >/dev/null
files=$(git ls-files '*.cpp' '*.hpp')
clang-format --dry-run -Werror $files
echo "clang-format: clean"
# The sources this build compiles: another platform's files (the Windows
# console device) are checked by that platform's build, with -Werror.
git ls-files '*.cpp' | while read -r file; do
  grep -q "\"file\": \"$PWD/$file\"" build/tidy/compile_commands.json && echo "$file"
done | xargs -P 2 -n 4 clang-tidy -p build/tidy --quiet
echo "clang-tidy: clean"
