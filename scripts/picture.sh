#!/usr/bin/env bash
# Renders a MusicXML score as pictures: OUT.svg with Verovio, the engraving toolkit, on one long
# page, and OUT.png from it with rsvg-convert. Neither is left half-written.
set -euo pipefail

if (($# != 2)); then
  echo "usage: scripts/picture.sh IN OUT   (writes OUT.svg and OUT.png)" >&2
  exit 64
fi
input="$1"
output="$2"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZK_BUILD_DIR:-$root/build}"

[[ -f "$input" ]] || { echo "picture: no such file: $input" >&2; exit 2; }
bash "$root/scripts/setup.sh" >/dev/null

# Made beside OUT, so that the moves into place are renames.
scratch="$(mktemp -d "$(dirname "$output")/.picture.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
node "$root/scripts/picture/render.cjs" "$build/node" "$input" "$scratch/score.svg"
# Verovio leaves the page transparent; a viewer's dark background would hide the staff lines.
rsvg-convert --background-color=white --zoom=1.5 -o "$scratch/score.png" "$scratch/score.svg"
mv "$scratch/score.svg" "$output.svg"
mv "$scratch/score.png" "$output.png"
echo "picture: $output.svg $output.png"
