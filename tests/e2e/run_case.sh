#!/usr/bin/env bash
# run_case.sh CASE COMMAND...: runs COMMAND (the program, after its emulator
# in a cross build) with CASE.in (or no input at all when there is none) as
# standard input, and compares its standard output with CASE.out byte for
# byte, its standard error with CASE.err (empty when there is none) and its
# exit status with CASE.status (0 when there is none).
#
# DEMO_LINE_END=crlf: the program's line end is CR LF (Windows): each LF of
# CASE.out and CASE.err is expected as CR LF. DEMO_INPUT=crlf: CASE.in is
# given with CR LF line ends too, as a Windows console types them.
set -u
case=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# crlf FILE: FILE with each LF made CR LF, when the program's line end is that.
crlf() {
  if [ "${DEMO_LINE_END:-lf}" = crlf ]; then perl -pe 's/\n/\r\n/g' "$1"; else cat "$1"; fi
}

input=/dev/null
if [ -f "$case.in" ]; then
  input=$case.in
  if [ "${DEMO_INPUT:-lf}" = crlf ]; then
    perl -pe 's/\n/\r\n/g' "$case.in" >"$work/in"
    input=$work/in
  fi
fi
"$@" <"$input" >"$work/out" 2>"$work/err"
status=$?

expected_status=0
[ -f "$case.status" ] && expected_status=$(cat "$case.status")
crlf "$case.out" >"$work/expected.out"
: >"$work/expected.err"
[ -f "$case.err" ] && crlf "$case.err" >"$work/expected.err"

failed=0
if ! cmp -s "$work/out" "$work/expected.out"; then
  echo "standard output differs from $case.out (expected, then got, as bytes):"
  diff <(od -An -c "$work/expected.out") <(od -An -c "$work/out") | head -n 40
  failed=1
fi
if ! cmp -s "$work/err" "$work/expected.err"; then
  echo "standard error differs: expected"
  od -An -c "$work/expected.err"
  echo "got"
  od -An -c "$work/err"
  failed=1
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
exit $failed
