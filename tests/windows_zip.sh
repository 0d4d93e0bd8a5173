#!/usr/bin/env bash
# windows_zip.sh ZIP: unpacks the Windows ZIP, checks that it is one folder
# holding strdemo.exe, test.exe and README.txt side by side and the library
# for MinGW users, nothing else (no man page, no libexec), and runs both
# programs from there under Wine against every end-to-end case.
set -euo pipefail
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "windows_zip.sh: $*"; exit 1; }
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

(cd "$work" && cmake -E tar xf "$zip")
folder=$(basename "$zip" .zip)
[ "$(ls "$work")" = "$folder" ] || fail "not one folder $folder: $(ls "$work")"
files=$(cd "$work/$folder" && find . -type f | sort | tr '\n' ' ')
expected="./README.txt ./include/trouve/detail/config.hpp ./include/trouve/detail/search.hpp \
./include/trouve/detail/sets.hpp ./include/trouve/replace.hpp ./include/trouve/trouve.hpp ./lib/cmake/trouve/trouve-config-version.cmake \
./lib/cmake/trouve/trouve-config.cmake ./lib/cmake/trouve/trouve-targets-release.cmake \
./lib/cmake/trouve/trouve-targets.cmake ./lib/libtrouve.a ./lib/pkgconfig/trouve.pc \
./strdemo.exe ./test.exe "
[ "$files" = "$expected" ] || fail "its files are: $files"
cmp -s "$work/$folder/README.txt" "$here/../README.md" || fail "README.txt is not the README"

export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$work/wine}
# A new Wine prefix is made by the first program run in it, which says so on
# standard error: a first run makes it before the cases.
"$wine" "$work/$folder/test.exe" >/dev/null 2>&1 || true
# Wine's server ends a few seconds after its last program, and a program
# that starts while it ends fails ("wine client error: ... Connection reset
# by peer", seen here once): one server kept for all the cases, ended with
# them.
server=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
if [ -x "$server" ]; then
  "$server" -w
  "$server" -p
  trap '"$server" -k 2>/dev/null || true; rm -rf "$work"' EXIT
fi
failed=0
for program in strdemo test; do
  for out in "$here/e2e/$program"/*.out; do
    case=${out%.out}
    if ! DEMO_LINE_END=crlf bash "$here/e2e/run_case.sh" "$case" "$wine" \
        "$work/$folder/$program.exe" >"$work/log" 2>&1; then
      echo "$program.exe from the ZIP, case $(basename "$case"):"
      cat "$work/log"
      failed=1
    fi
  done
done
[ $failed = 0 ] || fail "the programs of the ZIP fail end-to-end cases"
echo "windows_zip.sh: $(basename "$zip") is sound"
