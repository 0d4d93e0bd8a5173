#!/usr/bin/env bash
# streams.sh CHECK PROMPT COMMAND...: how the program that COMMAND runs (the
# program, after its emulator in a cross build) behaves when its standard
# streams misbehave or stay open. PROMPT is the text it writes last before it
# first waits for input ("" for a program that reads nothing).
set -u
check=$1 prompt=$2
shift 2
program=("$@")
name=$(basename "${program[-1]}" .exe)
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT

fail() { echo "$check: $*"; exit 1; }

# expect_failure STATUS: the run must end with status 1 and one report line.
expect_failure() {
  [ "$1" = 1 ] || fail "exit status $1, expected 1"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "expected one report line, got: $(cat "$work/err")"
  grep -q "^$name: " "$work/err" || fail "report does not start with '$name: ': $(cat "$work/err")"
}

case $check in
  pipe_kept_open)
    # Standard input is a pipe that stays open with nothing in it: the program
    # blocks, and everything up to the prompt must already be visible.
    mkfifo "$work/in"
    "${program[@]}" <"$work/in" >"$work/out" 2>"$work/err" &
    pid=$!
    exec 3>"$work/in"
    for _ in $(seq 100); do
      [ "$(tail -c ${#prompt} "$work/out")" = "$prompt" ] && break
      sleep 0.1
    done
    [ "$(tail -c ${#prompt} "$work/out")" = "$prompt" ] ||
      fail "after 10 s of waiting, the prompt is not visible; output ends with: $(tail -c 80 "$work/out")"
    kill -0 "$pid" 2>/dev/null || fail "the program did not wait for input"
    exec 3>&-
    wait "$pid"
    expect_failure $?
    grep -q "END_OF_INPUT" "$work/err" || fail "report does not name the end of input: $(cat "$work/err")"
    pid=
    ;;
  stdout_full)
    printf '4\n' | "${program[@]}" >/dev/full 2>"$work/err"
    expect_failure $?
    grep -q "WRITE_ERROR" "$work/err" || fail "report does not name the write error"
    ;;
  stdout_closed)
    printf '4\n' | "${program[@]}" 2>"$work/err" >&-
    expect_failure $?
    ;;
  stdin_directory)
    "${program[@]}" <"$work" >/dev/null 2>"$work/err"
    expect_failure $?
    grep -q "READ_ERROR" "$work/err" || fail "report does not name the read error"
    ;;
  stdin_closed)
    "${program[@]}" >/dev/null 2>"$work/err" <&-
    expect_failure $?
    ;;
  pauses_for_real)
    # Entry 2 pauses three times for half a second. Only a lower bound: a slow
    # machine can make the run longer, never shorter.
    start=$(date +%s%N)
    printf '2\n4\n' | "${program[@]}" >/dev/null 2>"$work/err" || fail "exit status $?, expected 0"
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    [ "$elapsed_ms" -ge 1500 ] || fail "entry 2 took ${elapsed_ms} ms; its three pauses need 1500"
    ;;
  *) fail "no such check" ;;
esac
