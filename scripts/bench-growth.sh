#!/usr/bin/env bash
# Runs the benchmarks at every size in one run and prints, for each, its CPU time at each size
# (the least of the repetitions: on a shared machine other load only ever adds to a run, and CPU
# time leaves out the waits for a core) and its growth: the time at its largest size over the
# time at a sixteenth of the cells (40 × 400 over 10 × 100, 32 × 400 over 8 × 100, 20 × 200 over
# 5 × 50 for what stops there). A host that grows linearly keeps the growth near 16.
#
#   bash scripts/bench-growth.sh [repetitions] [benchmark filter regex]
#
# Builds zk_benchmarks in $ZK_BUILD_DIR/release (optimized, no sanitizers) with $ZK_JOBS jobs, or
# runs the binary $ZK_BENCHMARKS names instead (a copy kept from before a change, to compare).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
repetitions="${1:-3}"
filter="${2:-.}"

benchmarks="$(ZK_JOBS="${ZK_JOBS:-$(nproc)}" bash "$root/scripts/bench-binary.sh")"

# The console report (the CSV one refuses counters that not every benchmark has): a row per
# repetition, "name/staves/measures  time unit  cpu unit  iterations ...", then the aggregates.
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
"$benchmarks" --benchmark_filter="$filter" \
  --benchmark_repetitions="$repetitions" --benchmark_color=false >"$report" 2>/dev/null

awk '
  $1 ~ /^[A-Za-z]+\/[0-9]+\/[0-9]+$/ && $5 ~ /^(ns|us|ms|s)$/ {
    name = $1
    n = split(name, part, "/")
    if (n != 3) next
    bench = part[1]
    size = part[2] " x " part[3]
    cells = part[2] * part[3]
    ms = $4
    if ($5 == "us") ms /= 1000
    if ($5 == "ns") ms /= 1000000
    if ($5 == "s") ms *= 1000
    if (!(bench in seen)) { seen[bench] = 1; order[++benches] = bench }
    if (!((bench, cells) in time)) {
      sizes[bench] = sizes[bench] " " cells
      time[bench, cells] = ms
    } else if (ms < time[bench, cells]) {
      time[bench, cells] = ms
    }
    label[bench, cells] = size
  }
  END {
    printf "%-32s %-42s %s\n", "benchmark", "CPU ms at each size", "growth (cells x16)"
    for (b = 1; b <= benches; ++b) {
      bench = order[b]
      split(substr(sizes[bench], 2), list, " ")
      line = ""
      growth = "-"
      for (i = 1; i in list; ++i) {
        c = list[i]
        line = line sprintf("%s: %.1f  ", label[bench, c], time[bench, c])
        if ((bench, c * 16) in time && time[bench, c] > 0) {
          growth = sprintf("%.1f (%s to %s)", time[bench, c * 16] / time[bench, c],
                           label[bench, c], label[bench, c * 16])
        }
      }
      printf "%-32s %-42s %s\n", bench, line, growth
    }
  }' "$report"
