#!/usr/bin/env bash
# bench/run.sh: builds the bench preset and prints
#   1. common::index against memmem, string_view::find, Hyperscan (where
#      installed), Boyer-Moore-Horspool and memchr, beside index's ways of
#      scanning and its fallback alone: the tables of ratios and the goals,
#      best of 3 repetitions; then draws bench/index_speed.svg (GB/s against
#      text size) from the JSON output with bench/plot.sh;
#   2. 500,000 wrong entries from a file through strdemo against the floor
#      program bench/floor.c (time ratio; read/write calls, goal <= 3x);
#   3. strdemo's peak resident size on a 1 GiB line against a plain quit
#      (goal: within 1 MiB).
# Needs Google Benchmark; Hyperscan and gnuplot for part 1 in full; strace
# and GNU time for parts 2 and 3.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
strdemo=build/bench/bin/strdemo
floor=build/bench/bench/floor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The processor the figures come from: its name, family and model, and the
# vector features that decide the library's way.
lscpu_field() { lscpu | sed -n "s/^$1:[[:space:]]*//p" | head -n 1; }
echo "== the processor"
echo "$(lscpu_field 'Model name'), family $(lscpu_field 'CPU family'), model $(lscpu_field 'Model')"
echo "vector features: $(lscpu_field Flags | tr ' ' '\n' |
  grep -xE 'sse2|sse4_2|avx|avx2|avx512f|avx512bw|avx512vbmi|asimd|sve|sve2' | tr '\n' ' ')"
echo

echo "== 1. index against its peers"
build/bench/bench/index_bench --benchmark_repetitions=3 --benchmark_min_time=0.2 \
  --benchmark_out=build/bench/index.json --benchmark_out_format=json
if command -v gnuplot >/dev/null; then
  bash bench/plot.sh build/bench/index.json bench/index_speed.svg
else
  echo "gnuplot is missing (apt-get install gnuplot-nox): no plot"
fi

# best_of N COMMAND...: the least wall time of N runs, in milliseconds.
best_of() {
  local runs=$1 best= start end ms
  shift
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# calls PROGRAM INPUT: the read and write calls the program makes on INPUT.
calls() {
  strace -f -c -e trace=read,write -o "$work/strace" "$1" <"$2" >"$work/out"
  awk '$NF == "read" || $NF == "write" { n += $4 } END { print n + 0 }' "$work/strace"
}

echo
echo "== 2. 500,000 wrong entries from a file"
awk 'BEGIN { for (i = 0; i < 500000; i++) print "x" }' >"$work/wrong.in"
echo 4 >>"$work/wrong.in"
run_strdemo() { "$strdemo" <"$work/wrong.in" >"$work/out"; }
run_floor() { "$floor" <"$work/wrong.in" >"$work/out"; }
t_strdemo=$(best_of 5 run_strdemo)
t_floor=$(best_of 5 run_floor)
echo "time, best of 5:  strdemo ${t_strdemo} ms, floor ${t_floor} ms," \
  "ratio $(awk -v a="$t_strdemo" -v b="$t_floor" 'BEGIN { printf "%.1f", a / (b ? b : 1) }')"
if command -v strace >/dev/null; then
  c_strdemo=$(calls "$strdemo" "$work/wrong.in")
  c_floor=$(calls "$floor" "$work/wrong.in")
  echo "read+write calls: strdemo ${c_strdemo}, floor ${c_floor}," \
    "ratio $(awk -v a="$c_strdemo" -v b="$c_floor" 'BEGIN { printf "%.2f", a / b }') (goal <= 3)"
else
  echo "read+write calls: strace is missing (apt-get install strace)"
fi

echo
echo "== 3. peak resident size"
if [ -x /usr/bin/time ]; then
  echo 4 >"$work/quit.in"
  { head -c 1073741824 /dev/zero | tr '\0' x; printf '\n4\n'; } >"$work/line.in"
  rss() { /usr/bin/time -f %M "$strdemo" <"$1" 2>&1 >/dev/null | tail -n 1; }
  quit=$(rss "$work/quit.in")
  line=$(rss "$work/line.in")
  echo "plain quit ${quit} KiB, 1 GiB line ${line} KiB, difference $((line - quit)) KiB (goal <= 1024)"
else
  echo "GNU time is missing (apt-get install time)"
fi
