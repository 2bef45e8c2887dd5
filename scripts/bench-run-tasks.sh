#!/usr/bin/env bash
# Runs every task of the window over the whole orchestral score, beside loading and saving every
# layer of it (RunLoadAndSaveBaseline), at every size in one run, and prints for each task its
# CPU time at each size (the least of the repetitions), its ratio to the baseline at that size
# and to the load and save of the frames the task leaves (a copy or a split fills more layers
# than the baseline's score has), and its growth from 10 x 100 to 40 x 400 (16 times the
# cells) beside the baseline's.
#
#   bash scripts/bench-run-tasks.sh [repetitions] [benchmark filter regex]
#
# Builds zk_benchmarks in $ZK_BUILD_DIR/release (optimized, no sanitizers) with $ZK_JOBS jobs,
# or runs the one $ZK_BENCHMARKS names (an earlier build, for a before and after).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
repetitions="${1:-3}"
filter="${2:-.}"

benchmarks="$(ZK_JOBS="${ZK_JOBS:-4}" bash "$root/scripts/bench-binary.sh")"

report="$(mktemp)"
trap 'rm -f "$report"' EXIT
# The baseline always runs, whatever the filter, so that every ratio has its denominator.
"$benchmarks" \
  --benchmark_filter="^Run(LoadAndSaveBaseline/|.*(${filter}))" \
  --benchmark_repetitions="$repetitions" --benchmark_color=false >"$report" 2>/dev/null

# Rows "RunName/staves/measures/iterations:N  time unit  cpu unit  iterations [result=ms]
# [label]", the sizes in ascending order; the aggregates (name_mean and the like) and errors do
# not match. "result" is the load and save of the frames the task left, in a fresh document.
awk '
  function least(key, value) { if (!(key in time) || value < time[key]) time[key] = value }
  $1 ~ /^Run[A-Za-z]+\/[0-9]+\/[0-9]+(\/iterations:[0-9]+)?$/ && $5 ~ /^(ns|us|ms|s)$/ {
    split($1, part, "/")
    bench = part[1]
    cells = part[2] * part[3]
    ms = $4
    if ($5 == "us") ms /= 1000
    if ($5 == "ns") ms /= 1000000
    if ($5 == "s") ms *= 1000
    if (!(bench in seen)) { seen[bench] = 1; order[++benches] = bench }
    if (!(cells in label)) { label[cells] = part[2] " x " part[3]; sizes[++count] = cells }
    least(bench SUBSEP cells, ms)
    text = ""
    for (f = 7; f <= NF; ++f) {
      if ($f ~ /^result=/) {
        value = substr($f, 8)
        if (value ~ /k$/) value = substr(value, 1, length(value) - 1) * 1000
        least(bench SUBSEP cells SUBSEP "result", value + 0)
      } else {
        text = text " " $f
      }
    }
    if (text != "") note[bench] = "  (" substr(text, 2) ")"
  }
  $1 ~ /^Run[A-Za-z]+\/[0-9]+\/[0-9]+(\/iterations:[0-9]+)?$/ && $0 ~ /ERROR OCCURRED/ {
    split($1, part, "/")
    failed[part[1]] = 1
    if (!(part[1] in seen)) { seen[part[1]] = 1; order[++benches] = part[1] }
  }
  END {
    base = "RunLoadAndSaveBaseline"
    print "Each size: CPU ms, its ratio to the baseline, and its ratio to the larger of the baseline"
    print "and the load and save of the frames the task left. Growth: 40 x 400 over 10 x 100."
    printf "%-28s", "task"
    for (i = 1; i <= count; ++i) printf "  %-21s", label[sizes[i]]
    printf "  growth (baseline)\n"
    for (b = 1; b <= benches; ++b) {
      bench = order[b]
      printf "%-28s", bench
      if (bench in failed) { printf "  failed: see the benchmark output\n"; continue }
      for (i = 1; i <= count; ++i) {
        c = sizes[i]
        if (!((bench, c) in time)) { printf "  %-21s", "-"; continue }
        ratio = ((base, c) in time && time[base, c] > 0) ? time[bench, c] / time[base, c] : 0
        frames = time[base, c]
        if ((bench, c, "result") in time && time[bench, c, "result"] > frames) {
          frames = time[bench, c, "result"]
        }
        own = frames > 0 ? time[bench, c] / frames : 0
        printf "  %-21s", sprintf("%.3g, %.2f, %.2f", time[bench, c], ratio, own)
      }
      first = sizes[1]; last = first * 16
      if ((bench, first) in time && (bench, last) in time && time[bench, first] > 0) {
        printf "  %.1f (%.1f)", time[bench, last] / time[bench, first],
               time[base, last] / time[base, first]
      }
      printf "%s\n", note[bench]
    }
  }' "$report"
