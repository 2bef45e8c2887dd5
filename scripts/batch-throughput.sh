#!/usr/bin/env bash
# Times zklamello over many files at once: convert, roundtrip and run (Layers/Split) over every
# score of the corpus, and convert over 16 generated orchestral scores (40 staves × 100 measures),
# each with -j 1 and -j 16; prints the least wall time of the repetitions and the files per second.
#
#   bash scripts/batch-throughput.sh [repetitions]
#
# Builds zklamello in $ZK_BUILD_DIR/release (optimized, no sanitizers) with $ZK_JOBS jobs; the
# corpus is $ZK_CORPUS (default: the shared corpus beside the project).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZK_BUILD_DIR:-$root/build}"
jobs="${ZK_JOBS:-4}"
corpus="${ZK_CORPUS:-$root/../shared/corpus}"
repetitions="${1:-3}"

cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build/release" -j "$jobs" --target zklamello >/dev/null
command="$build/release/zklamello"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mapfile -t scores < <(find "$corpus" -maxdepth 1 -type f \( -name '*.xml' -o -name '*.musicxml' -o -name '*.mxl' \) | sort)
bash "$root/scripts/orchestral-score.sh" 40 100 >"$work/orchestra.musicxml"
orchestral=()
for n in $(seq -w 1 16); do
  cp "$work/orchestra.musicxml" "$work/orchestra$n.musicxml"
  orchestral+=("$work/orchestra$n.musicxml")
done
rm "$work/orchestra.musicxml"

# The least wall time in seconds of the repetitions of one batch; its counts line once.
best() {
  local least="" started ended seconds
  for _ in $(seq 1 "$repetitions"); do
    rm -rf "$work/out"
    started="$(date +%s.%N)"
    "$command" "$@" >"$work/report.txt" 2>/dev/null || true
    ended="$(date +%s.%N)"
    seconds="$(echo "$ended - $started" | bc -l)"
    if [[ -z "$least" ]] || (($(echo "$seconds < $least" | bc -l))); then least="$seconds"; fi
  done
  echo "$least"
}

row() {
  local label="$1" count="$2"
  shift 2
  local one sixteen
  one="$(best "$@" -j 1)"
  local counts
  counts="$(tail -1 "$work/report.txt")"
  sixteen="$(best "$@" -j 16)"
  printf '%-34s %4d files  -j 1: %6.2f s (%6.1f files/s)  -j 16: %6.2f s (%6.1f files/s)  x%.1f  [%s]\n' \
    "$label" "$count" "$one" "$(echo "$count / $one" | bc -l)" "$sixteen" \
    "$(echo "$count / $sixteen" | bc -l)" "$(echo "$one / $sixteen" | bc -l)" "$counts"
}

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
row "convert, corpus" "${#scores[@]}" convert "${scores[@]}" -d "$work/out" --quiet
row "roundtrip, corpus" "${#scores[@]}" roundtrip "${scores[@]}"
row "run Layers/Split, corpus" "${#scores[@]}" run Layers/Split "${scores[@]}" -d "$work/out" --quiet
row "convert, 16 scores of 40 x 100" 16 convert "${orchestral[@]}" -d "$work/out" --quiet
