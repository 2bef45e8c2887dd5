#!/usr/bin/env bash
# Prints the path of the benchmark program the benchmark scripts run: the one $ZK_BENCHMARKS
# names (an earlier build, for a before and after), else zk_benchmarks built in
# $ZK_BUILD_DIR/release (optimized, no sanitizers) with $ZK_JOBS jobs.
set -euo pipefail

if [[ -n "${ZK_BENCHMARKS:-}" ]]; then
  echo "$ZK_BENCHMARKS"
  exit 0
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZK_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build/release" -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build/release" -j "${ZK_JOBS:-4}" --target zk_benchmarks >/dev/null
echo "$build/release/bench/zk_benchmarks"
