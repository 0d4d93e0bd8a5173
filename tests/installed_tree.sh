#!/usr/bin/env bash
# installed_tree.sh TREE: TREE is an installed prefix (what `cmake --install
# --prefix TREE` made, or usr/ of the unpacked package). Checks that it holds
# the programs and the man page in their places, and besides them nothing
# but the library's files (tests/consumer.sh checks those), and runs both
# programs from there against every end-to-end case.
set -euo pipefail
tree=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "installed_tree.sh: $*"; exit 1; }

strdemo=$tree/bin/strdemo
test_program=$tree/libexec/chaines-demo/test
[ -x "$strdemo" ] || fail "no bin/strdemo"
[ -x "$test_program" ] || fail "no libexec/chaines-demo/test"
[ -f "$tree/share/man/man1/strdemo.1" ] || fail "no share/man/man1/strdemo.1"
# On PATH, test would shadow the shell's own command; test.1 would hide test(1).
[ ! -e "$tree/bin/test" ] || fail "bin/test must not be installed"
# Nothing else: no test binary, fixture or internal header.
unexpected=$(cd "$tree" && find . -type f | sort |
  grep -v -x -e ./bin/strdemo -e ./libexec/chaines-demo/test -e ./share/man/man1/strdemo.1 \
    -e ./include/trouve/trouve.hpp -e ./include/trouve/replace.hpp -e './include/trouve/detail/[a-z]*\.hpp' -e './lib/libtrouve\.a' -e './lib/pkgconfig/trouve\.pc' \
    -e './lib/cmake/trouve/trouve-[a-z-]*\.cmake' || true)
[ -z "$unexpected" ] || fail "files that do not belong: $unexpected"
# Nothing points back into a build tree.
for program in "$strdemo" "$test_program"; do
  ! readelf -d "$program" | grep -q -E 'RPATH|RUNPATH' || fail "$program has a run path"
done

failed=0
for program in strdemo test; do
  file=$strdemo
  [ "$program" = test ] && file=$test_program
  for out in "$here/e2e/$program"/*.out; do
    case=${out%.out}
    if ! bash "$here/e2e/run_case.sh" "$case" "$file" >"$work/log" 2>&1; then
      echo "installed $program, case $(basename "$case"):"
      cat "$work/log"
      failed=1
    fi
  done
done
[ $failed = 0 ] || fail "the installed programs fail end-to-end cases"
echo "installed_tree.sh: $tree is sound"
