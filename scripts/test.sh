#!/usr/bin/env bash
# The whole test run: the native tests with the sanitizers, then the Windows build, its export
# tables and the Wine tests of the real DLL. Goes on after a failing step so that every count is
# reported, ends with "N passed, N failed" and fails if anything did.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${ZK_BUILD_DIR:-$root/build}"
jobs="${ZK_JOBS:-$(nproc)}"
logs="$build/logs"

passed=0
failed=0
broken_steps=()

heading() { printf '\n== %s\n' "$*"; }

# A build or check step is no test of its own, but its failure counts as one.
count_step() {
  local name="$1"
  shift
  if ! "$@"; then
    failed=$((failed + 1))
    broken_steps+=("$name")
    return 1
  fi
}

# ctest: "100% tests passed, 0 tests failed out of 42".
count_ctest() {
  local summary total failures
  summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)"
  [[ -n "$summary" ]] || return 1
  failures="$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")"
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")"
  passed=$((passed + total - failures))
  failed=$((failed + failures))
}

# GoogleTest: "[  PASSED  ] 7 tests." and, when some failed, "[  FAILED  ] 1 test, listed below:".
count_gtest() {
  local ok bad
  ok="$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$1" | tail -1)"
  bad="$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:$/\1/p' "$1" | tail -1)"
  [[ -n "$ok" || -n "$bad" ]] || return 1
  passed=$((passed + ${ok:-0}))
  failed=$((failed + ${bad:-0}))
}

# Runs a test runner with its output in a log; a runner that gave no summary (it did not build
# or it crashed) counts as one failure.
run_runner() {
  local name="$1" log="$logs/$1.log" counter="$2" status=0
  shift 2
  "$@" 2>&1 | tee "$log" || status=$?
  if ! "$counter" "$log"; then
    failed=$((failed + 1))
    broken_steps+=("$name")
  elif ((status != 0)); then
    broken_steps+=("$name")
  fi
}

native="$build/native"
windows="$build/windows"

build_native() {
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON -DZK_NODE_DIR="$build/node" >/dev/null &&
    cmake --build "$native" -j "$jobs"
}

build_windows() {
  local tinyxml2
  tinyxml2="$(bash scripts/fetch-tinyxml2-source.sh)" &&
    cmake -S "$root" -B "$windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DZK_TINYXML2_SOURCE_DIR="$tinyxml2" >/dev/null &&
    cmake --build "$windows" -j "$jobs"
}

heading "setup"
bash scripts/setup.sh
mkdir -p "$logs"

heading "format"
count_step "format" bash scripts/check-format.sh || true

heading "native build with sanitizers"
if count_step "native build" build_native; then
  heading "native tests"
  run_runner ctest count_ctest ctest --test-dir "$native" -j "$jobs" --output-on-failure \
    --no-tests=error --timeout 600

  # The layer colours as a renderer draws them: note heads and colours counted in Verovio's SVG.
  heading "pictures of the sample score"
  count_step "pictures" bash scripts/check-picture.sh "$native/zklamello" || true

  # The page of `zklamello serve` in headless Chromium, used as a musician would.
  heading "the serve page in a browser"
  count_step "serve page" bash scripts/check-serve.sh "$native/zklamello" || true
fi

# A minute of coverage-guided fuzzing of the import, from the shared scores, and a little of
# the settings-file parser.
heading "fuzzing the MusicXML import"
count_step "import fuzzing" bash scripts/fuzz.sh import 60 || true
heading "fuzzing the settings-file parser"
count_step "settings fuzzing" bash scripts/fuzz.sh settings 15 || true

heading "Windows build"
if count_step "Windows build" build_windows; then
  heading "export tables"
  count_step "export tables" bash scripts/check-exports.sh "$windows" || true

  heading "Wine tests"
  run_runner wine count_gtest bash scripts/wine-run.sh "$build/wine-prefix" 600 \
    "$windows/tests/wine/program/FINALE.EXE"
fi

# The README's first command must keep working: the optimized build it makes is not the tests'.
heading "main job on the sample score"
count_step "main job" bash scripts/sample.sh || true

heading "summary"
if ((${#broken_steps[@]} > 0)); then
  echo "failed: ${broken_steps[*]}"
fi
echo "$passed passed, $failed failed"
((failed == 0 && ${#broken_steps[@]} == 0))
