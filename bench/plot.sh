#!/usr/bin/env bash
# bench/plot.sh JSON SVG: draws GB/s against text size (64 B to 64 MiB) for
# index and each peer, from the benchmark's JSON output (the "sizes" rows of
# index_bench, least time of the repetitions), with gnuplot (Debian's
# gnuplot-nox).
set -euo pipefail
json=$1 svg=$2
command -v gnuplot >/dev/null || { echo "plot.sh: gnuplot is missing (apt-get install gnuplot-nox)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per size: the size, then GB/s for each column, in this order.
columns="index memmem find hyperscan memchr"
awk -v columns="$columns" '
  /"name":/ { name = $0; sub(/.*"name": "/, "", name); sub(/",?$/, "", name) }
  /"run_type":/ { type = $0; sub(/.*"run_type": "/, "", type); sub(/",?$/, "", type) }
  /"real_time":/ {
    if (type != "iteration" || name !~ /^sizes\//) next
    time = $0; sub(/.*"real_time": /, "", time); sub(/,$/, "", time); time += 0
    split(name, part, "/")
    key = part[2] SUBSEP part[3]
    if (!(key in best) || time < best[key]) best[key] = time
    sizes[part[2]] = 1
  }
  END {
    n = split(columns, column, " ")
    for (size in sizes) {
      line = size
      for (c = 1; c <= n; c++) {
        key = size SUBSEP column[c]
        line = line " " ((key in best) ? size / best[key] : "NaN")
      }
      print line
    }
  }' "$json" | sort -n >"$work/sizes.dat"
[ -s "$work/sizes.dat" ] || { echo "plot.sh: no sizes rows in $json"; exit 1; }

gnuplot <<PLOT
set terminal svg size 820,500 dynamic font "sans,12" background rgb "white"
set output "$svg"
set title "An absent 9-byte pattern (\"Zurichois\") in prose: speed against text size" noenhanced
set xlabel "text size (bytes)"
set ylabel "GB/s (more is better)"
set logscale x 2
set xtics ("64 B" 64, "1 KiB" 1024, "16 KiB" 16384, "256 KiB" 262144, "4 MiB" 4194304, "64 MiB" 67108864)
set xrange [48:96*1024*1024]
set key top left
set grid
plot for [i=2:6] "$work/sizes.dat" using 1:i with linespoints lw 2 pt 7 ps 0.6 \
  title word("index memmem string_view::find hyperscan memchr", i - 1) noenhanced
PLOT
echo "plot.sh: wrote $svg"
