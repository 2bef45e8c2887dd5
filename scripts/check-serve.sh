#!/usr/bin/env bash
# The page of `zklamello serve` in headless Chromium, used as a musician would (see
# scripts/serve/browser.cjs): checks that the selection dragged over the engraving is staff 1,
# measures 1-4, that the task changed the score, that each engraving holds as many note heads
# as the score downloaded from it has, that undo brings the score back and that the server's
# private folder is gone when it stops. Screenshots go into the build folder's serve/.
set -euo pipefail

if (($# != 1)); then
  echo "usage: scripts/check-serve.sh ZKLAMELLO" >&2
  exit 64
fi
zklamello="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZK_BUILD_DIR:-$root/build}"
score="${ZK_CORPUS_DIR:-$root/../shared/corpus}/music21-joplin-maple_leaf_rag.mxl"
out="$build/serve"

scratch="$(mktemp -d)"
server=""
stop_server() {
  if [[ -n "$server" ]]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  fi
}
trap 'stop_server; rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "check-serve: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$scratch/tmp" "$out"
TMPDIR="$scratch/tmp" "$zklamello" serve --port 0 >"$scratch/server.txt" 2>"$scratch/server-errors.txt" &
server=$!
url=""
for _ in $(seq 600); do
  url="$(sed -nE 's/^zklamello serve: (http:.*)$/\1/p' "$scratch/server.txt")"
  [[ -n "$url" ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$url" ]]; then
  echo "check-serve: the server did not start: $(cat "$scratch/server-errors.txt")" >&2
  exit 1
fi

node "$root/scripts/serve/browser.cjs" "$build/node" "$url" "$score" "$out" >"$scratch/seen.json"
seen() { node -e "const s = require('$scratch/seen.json'); const v = s$1; console.log(typeof v === 'object' ? JSON.stringify(v) : v)"; }
heads_of() { "$zklamello" info --quiet "$1" | sed -nE 's/^note heads: ([0-9]+).*/\1/p'; }

[[ "$(seen .selection)" == '{"staves":"1","measures":"1-4"}' ]] ||
  fail "the drag selected $(seen .selection), not staff 1, measures 1-4"
[[ "$(seen .highlighted)" -gt 0 ]] || fail "the selection is not shown on the engraving"
[[ "$(seen .changes.length)" -gt 0 ]] || fail "no staff changed: $(seen .status)"
result_heads="$(heads_of "$out/result.musicxml")"
original_heads="$(heads_of "$out/original.musicxml")"
[[ "$(seen .afterHeads)" == "$result_heads" ]] ||
  fail "the result shows $(seen .afterHeads) note heads, its download has $result_heads"
[[ "$(seen .undoneHeads)" == "$original_heads" ]] ||
  fail "the score after undo shows $(seen .undoneHeads) note heads, its download has $original_heads"
cmp -s "$out/result.musicxml" "$out/original.musicxml" && fail "the result downloaded is the original"
grep -q 'color=' "$out/result.musicxml" && fail "the download carries the page's layer colours"
[[ "$(seen .canRedo)" == true ]] || fail "redo is not offered after undo"
[[ "$(seen .pageErrors.length)" == 0 ]] || fail "the page threw: $(seen .pageErrors)"
for shot in before after undone; do
  [[ -s "$out/$shot.png" ]] || fail "no screenshot $out/$shot.png"
done

stop_server
[[ -z "$(ls -A "$scratch/tmp")" ]] || fail "the server left $(ls "$scratch/tmp") behind"

echo "check-serve: $(seen .status)"
echo "check-serve: changes: $(seen .changes)"
echo "check-serve: note heads drawn $(seen .beforeHeads) before and $(seen .afterHeads) after; downloads $original_heads and $result_heads"
echo "check-serve: screenshots in $out (before.png, after.png, undone.png)"
((failures == 0))
