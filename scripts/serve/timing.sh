#!/usr/bin/env bash
# The time from Apply to the engraved result on an orchestral score (40 staves, 400 measures of
# four-note quarter chords), with the optimized build, in headless Chromium: the run split into
# reading, task and writing, and the engraving. Prints the page's figures as JSON.
# scripts/serve/timing.sh [TASK] [STAVES] [MEASURES]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${ZK_BUILD_DIR:-$root/build}"
task="${1:-Chord Lines/Drop}"
staves="${2:-40}"
measures="${3:-400}"

cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF \
  -DZK_NODE_DIR="$build/node" >/dev/null
cmake --build "$build/release" -j "${ZK_JOBS:-4}" --target zklamello >/dev/null

scratch="$(mktemp -d)"
server=""
trap '[[ -n "$server" ]] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$scratch"' EXIT
score="$scratch/orchestral.musicxml"
bash "$root/scripts/orchestral-score.sh" "$staves" "$measures" >"$score"
echo "timing: $(du -h "$score" | cut -f1) score of $staves staves, $measures measures; $task on the whole score" >&2

mkdir -p "$scratch/tmp"
TMPDIR="$scratch/tmp" "$build/release/zklamello" serve --port 0 --timeout 3600 >"$scratch/server.txt" &
server=$!
url=""
for _ in $(seq 600); do
  url="$(sed -nE 's/^zklamello serve: (http:.*)$/\1/p' "$scratch/server.txt")"
  [[ -n "$url" ]] && break
  sleep 0.1
done
[[ -n "$url" ]] || { echo "timing: the server did not start" >&2; exit 1; }
node "$root/scripts/serve/timing.cjs" "$build/node" "$url" "$score" "$task"
