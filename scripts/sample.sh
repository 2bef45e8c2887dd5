#!/usr/bin/env bash
# Converts the bundled sample score with the zklamello command and describes it; then shows the
# plug-in at work: the stand-in program registers it as Finale does and prints what it
# answered; where the Windows build exists (scripts/test.sh makes it), the real DLL too, loaded
# by FINALE.EXE under Wine.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${ZK_BUILD_DIR:-$root/build}"

bash scripts/setup.sh >/dev/null
cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build/release" -j "${ZK_JOBS:-$(nproc)}" --target finale-standin zklamello >/dev/null

echo "== zklamello: the bundled sample score, converted and described"
"$build/release/zklamello" convert samples/sample.musicxml -o "$build/sample-converted.musicxml"
"$build/release/zklamello" info "$build/sample-converted.musicxml"
"$build/release/zklamello" roundtrip samples/sample.musicxml
echo

echo "== zklamello: the task window's Layers/Copy on the sample, layer 1 to layer 3"
"$build/release/zklamello" run Layers/Copy samples/sample.musicxml \
  -o "$build/sample-copied.musicxml" --set "To layer=3"
"$build/release/zklamello" info "$build/sample-copied.musicxml"
echo

echo "== finale-standin (native build)"
"$build/release/finale-standin"

windows="$build/windows"
if [[ -f "$windows/FINALE.EXE" && -f "$windows/zklamello.fxt" ]]; then
  echo
  echo "== FINALE.EXE with zklamello.fxt under Wine"
  bash scripts/wine-run.sh "$build/wine-prefix" 120 "$windows/FINALE.EXE"
fi
