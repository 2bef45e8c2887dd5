#!/usr/bin/env bash
# Runs every task of the window over the whole orchestral score, beside loading and saving every
# layer of it (RunLoadAndSaveBaseline), at every size in one run, and prints for each task its
# CPU time at each size (the least of the repetitions), its ratio to the baseline at that size,
# and its growth from 10 x 100 to 40 x 400 (16 times the cells) beside the baseline's.
#
#   bash scripts/bench-run-tasks.sh [repetitions] [benchmark filter regex]
#
# Builds zk_benchmarks in $ZK_BUILD_DIR/release (optimized, no sanitizers) with $ZK_JOBS jobs,
# or runs the one $ZK_BENCHMARKS names (an earlier build, for a before and after).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${ZK_BUILD_DIR:-$root/build}"
jobs="${ZK_JOBS:-4}"
repetitions="${1:-3}"
filter="${2:-.}"

benchmarks="${ZK_BENCHMARKS:-}"
if [[ -z "$benchmarks" ]]; then
  cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build/release" -j "$jobs" --target zk_benchmarks >/dev/null
  benchmarks="$build/release/bench/zk_benchmarks"
fi

report="$(mktemp)"
trap 'rm -f "$report"' EXIT
# The baseline always runs, whatever the filter, so that every ratio has its denominator.
"$benchmarks" \
  --benchmark_filter="^Run(LoadAndSaveBaseline/|.*(${filter}))" \
  --benchmark_repetitions="$repetitions" --benchmark_color=false >"$report" 2>/dev/null

# Rows "RunName/staves/measures  time unit  cpu unit  iterations [label]", the sizes in
# ascending order; the aggregates (name_mean and the like) and errors do not match.
awk '
  $1 ~ /^Run[A-Za-z]+\/[0-9]+\/[0-9]+$/ && $5 ~ /^(ns|us|ms|s)$/ {
    split($1, part, "/")
    bench = part[1]
    cells = part[2] * part[3]
    ms = $4
    if ($5 == "us") ms /= 1000
    if ($5 == "ns") ms /= 1000000
    if ($5 == "s") ms *= 1000
    if (!(bench in seen)) { seen[bench] = 1; order[++benches] = bench }
    if (!((cells) in label)) { label[cells] = part[2] " x " part[3]; sizes[++count] = cells }
    if (!((bench, cells) in time) || ms < time[bench, cells]) time[bench, cells] = ms
    if (NF > 6) note[bench] = "  (" $7 " " $8 ")"
  }
  $1 ~ /^Run[A-Za-z]+\/[0-9]+\/[0-9]+$/ && $0 ~ /ERROR OCCURRED/ {
    split($1, part, "/")
    failed[part[1]] = 1
    if (!(part[1] in seen)) { seen[part[1]] = 1; order[++benches] = part[1] }
  }
  END {
    base = "RunLoadAndSaveBaseline"
    n = count
    printf "%-30s", "task"
    for (i = 1; i <= n; ++i) printf "  %-22s", label[sizes[i]] ": ms, ratio"
    printf "  growth (baseline)\n"
    for (b = 1; b <= benches; ++b) {
      bench = order[b]
      printf "%-30s", bench
      if (bench in failed) { printf "  failed: see the benchmark output\n"; continue }
      for (i = 1; i <= n; ++i) {
        c = sizes[i]
        if (!((bench, c) in time)) { printf "  %-22s", "-"; continue }
        ratio = ((base, c) in time && time[base, c] > 0) ? time[bench, c] / time[base, c] : 0
        printf "  %-22s", sprintf("%.1f, %.2f", time[bench, c], ratio)
      }
      first = sizes[1]; last = first * 16
      if ((bench, first) in time && (bench, last) in time && time[bench, first] > 0) {
        printf "  %.1f (%.1f)", time[bench, last] / time[bench, first],
               time[base, last] / time[base, first]
      }
      printf "%s\n", note[bench]
    }
  }' "$report"
