#!/usr/bin/env bash
# run_case.sh PROGRAM CASE: runs PROGRAM with CASE.in (or no input at all when
# there is none) as standard input, and compares its standard output with
# CASE.out byte for byte, its standard error with CASE.err (empty when there
# is none) and its exit status with CASE.status (0 when there is none).
set -u
program=$1 case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

input=/dev/null
[ -f "$case.in" ] && input=$case.in
"$program" <"$input" >"$work/out" 2>"$work/err"
status=$?

expected_status=0
[ -f "$case.status" ] && expected_status=$(cat "$case.status")
expected_err=/dev/null
[ -f "$case.err" ] && expected_err=$case.err

failed=0
if ! cmp -s "$work/out" "$case.out"; then
  echo "standard output differs from $case.out (expected, then got, as bytes):"
  diff <(od -An -c "$case.out") <(od -An -c "$work/out") | head -n 40
  failed=1
fi
if ! cmp -s "$work/err" "$expected_err"; then
  echo "standard error differs: expected"
  od -An -c "$expected_err"
  echo "got"
  od -An -c "$work/err"
  failed=1
fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
exit $failed
