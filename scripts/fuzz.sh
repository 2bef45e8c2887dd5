#!/usr/bin/env bash
# Fuzzes the MusicXML import or the settings-file parser for a given time: builds the fuzz
# target with clang, writes its seeds (for the import, from the shared scores), runs libFuzzer
# with the target's dictionary and ends with its figures. A fault leaves the input that shows it
# in the build folder and fails the script.
#   bash scripts/fuzz.sh import|settings SECONDS
# ZK_CORPUS names the scores folder (default ../shared/corpus), ZK_BUILD_DIR the build folder.
set -euo pipefail

target=${1:?usage: fuzz.sh import|settings SECONDS}
seconds=${2:?usage: fuzz.sh import|settings SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
scores=${ZK_CORPUS:-$root/../shared/corpus}
build=${ZK_BUILD_DIR:-$root/build}/fuzz

case "$target" in
  import | settings) ;;
  *) echo "fuzz.sh: no target '$target' (import, settings)" >&2; exit 64 ;;
esac

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON \
  -DZK_FUZZ=ON -DZK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target "${target}_fuzzer" import-fuzz-seeds >/dev/null

seeds=$build/$target-seeds
found=$build/$target-found
mkdir -p "$found" "$seeds"
if [[ "$target" == import ]]; then
  dictionary=$root/fuzz/musicxml.dict
  "$build/fuzz/import-fuzz-seeds" "$scores" "$seeds"
else
  dictionary=$root/fuzz/settings.dict
  printf 'Key=Value\r\nOther = a = b\n=no key\nno pair\n' >"$seeds/pairs.txt"
  printf '\xef\xbb\xbfKey=Value\n\n  Spaced  =  value  \n' >"$seeds/bom.txt"
fi
cd "$build"
"$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -dict="$dictionary" -print_final_stats=1 "$found" "$seeds"
