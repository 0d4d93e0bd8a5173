#!/usr/bin/env bash
# fuzz/run.sh [SECONDS]: builds the libFuzzer targets (preset fuzz) and runs
# each for SECONDS (60 by default), starting from its seed corpus. Fails on
# the first finding, which is kept as build/fuzz/findings/NAME-crash-...;
# copy it into fuzz/corpus/NAME/ (trouve/ for sets and patterns) so that every
# test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

findings=build/fuzz/findings
mkdir -p "$findings"
for name in text trouve sets patterns utf8 dialogue reading; do
  work=build/fuzz/corpus/$name  # grows as the fuzzer learns; the seeds stay as they are
  mkdir -p "$work"
  # The library's targets read one input and share their seeds.
  seeds=fuzz/corpus/$name
  case $name in sets | patterns) seeds=fuzz/corpus/trouve ;; esac
  echo "fuzzing $name for ${seconds}s"
  # Inputs up to 8 KiB, so that texts reach the search's long-text paths.
  if ! build/fuzz/fuzz/fuzz_$name -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$findings/$name-" "$work" "$seeds" \
      >"$findings/$name.log" 2>&1; then
    tail -n 30 "$findings/$name.log"
    echo "fuzz_$name found a fault; the input is in $findings/"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$findings/$name.log" || true
done
