#!/usr/bin/env bash
# Fuzzes the MusicXML import for a given time: builds the fuzz target with clang, writes its seed
# corpus from the shared scores, runs libFuzzer with the MusicXML dictionary and ends with its
# figures. A fault leaves the input that shows it in the build folder and fails the script.
#   bash scripts/fuzz.sh SECONDS [SCORES-FOLDER]
set -euo pipefail

seconds=${1:?usage: fuzz.sh SECONDS [SCORES-FOLDER]}
root=$(cd "$(dirname "$0")/.." && pwd)
scores=${2:-$root/../shared/corpus}
build=${ZK_BUILD_DIR:-$root/build}/fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON \
  -DZK_FUZZ=ON -DZK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target import_fuzzer import-fuzz-seeds >/dev/null

seeds=$build/import-seeds
found=$build/import-found
mkdir -p "$found"
"$build/fuzz/import-fuzz-seeds" "$scores" "$seeds"
cd "$build"
"$build/fuzz/import_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -dict="$root/fuzz/musicxml.dict" -print_final_stats=1 "$found" "$seeds"
