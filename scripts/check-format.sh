#!/usr/bin/env bash
# Checks that the C++ sources match .clang-format: lists each file that clang-format would
# change and fails if there is any. Third-party code and build folders are not ours to format.
# Usage: check-format.sh   (CLANG_FORMAT names another clang-format than clang-format-14)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
format="${CLANG_FORMAT:-clang-format-14}"

if ! command -v "$format" >/dev/null; then
  echo "check-format: $format not found" >&2
  exit 2
fi
if ! "$format" --dump-config >/dev/null; then
  echo "check-format: .clang-format cannot be read" >&2
  exit 2
fi

mapfile -t sources < <(find . \( -path ./.git -o -path ./third_party -o -path './build*' \) -prune \
  -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)

differing=0
for source in "${sources[@]}"; do
  if ! "$format" --dry-run -Werror "$source" >/dev/null 2>&1; then
    echo "$source"
    differing=$((differing + 1))
  fi
done

if ((differing > 0)); then
  echo "$differing of ${#sources[@]} files differ from .clang-format" >&2
  exit 1
fi
echo "${#sources[@]} files match .clang-format"
