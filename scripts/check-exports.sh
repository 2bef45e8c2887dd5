#!/usr/bin/env bash
# Checks the export and import tables of the Windows build: zklamello.fxt exports exactly the
# seven plain names, FINALE.EXE exactly the host stand-in's FX_ functions, and neither needs a
# MinGW run-time DLL.
# Usage: check-exports.sh WINDOWS_BUILD_FOLDER
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: check-exports.sh WINDOWS_BUILD_FOLDER}"
objdump=i686-w64-mingw32-objdump
status=0

exported_names() {
  "$objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort
}

imported_dlls() {
  "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

fail() {
  echo "check-exports: $*" >&2
  status=1
}

check_imports() {
  local runtime
  runtime="$(imported_dlls "$1" | grep -i '^lib' || true)"
  [[ -z "$runtime" ]] || fail "$(basename "$1") needs MinGW run-time DLLs: $runtime"
}

plugin="$build/zklamello.fxt"
expected_plugin="$(printf '%s\n' FinaleExtensionVersion FinaleExtensionInit \
  FinaleExtensionEnumerate FinaleExtensionEnumerate_UTF16 FinaleExtensionGetMenuStatus \
  FinaleExtensionInvoke FinaleExtensionTerminate | sort)"
actual_plugin="$(exported_names "$plugin")"
echo "zklamello.fxt exports:"
sed 's/^/  /' <<<"$actual_plugin"
[[ "$actual_plugin" == "$expected_plugin" ]] ||
  fail "zklamello.fxt must export exactly: $(tr '\n' ' ' <<<"$expected_plugin")"
check_imports "$plugin"

host="$build/FINALE.EXE"
actual_host="$(exported_names "$host")"
expected_host="$(grep -o 'X(FX_[A-Za-z0-9_]*' "$root/host/functions.h" | cut -c3- | sort -u)"
[[ "$actual_host" == "$expected_host" ]] ||
  fail "FINALE.EXE must export exactly the functions of host/functions.h;" \
    "missing: $(comm -23 <(echo "$expected_host") <(echo "$actual_host") | tr '\n' ' ')" \
    "extra: $(comm -13 <(echo "$expected_host") <(echo "$actual_host") | tr '\n' ' ')"
echo "FINALE.EXE exports $(grep -c . <<<"$actual_host" || true) FX_ functions"
check_imports "$host"

echo "imports: zklamello.fxt $(imported_dlls "$plugin" | tr '\n' ' ')," \
  "FINALE.EXE $(imported_dlls "$host" | tr '\n' ' ')"
exit "$status"
