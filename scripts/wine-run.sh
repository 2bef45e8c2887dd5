#!/usr/bin/env bash
# Runs a Windows program under Wine so that nothing can wait for a person: a prefix of our own
# (made on first use), no Mono or Gecko install dialog, no crash dialog, a virtual display when
# there is none, and a time limit. Output lines lose Windows' carriage returns.
# Usage: wine-run.sh PREFIX SECONDS PROGRAM [ARGUMENT...]
set -euo pipefail

if (($# < 3)); then
  echo "usage: wine-run.sh PREFIX SECONDS PROGRAM [ARGUMENT...]" >&2
  exit 2
fi

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" "$0" "$@"
fi

prefix="$(realpath -m "$1")"
limit="$2"
shift 2

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

stop_wine() { timeout 30 wineserver -k >/dev/null 2>&1 || true; }

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$WINEPREFIX"
  if ! timeout --kill-after=10 300 wineboot -i >/dev/null 2>&1; then
    echo "wine-run: making the prefix $WINEPREFIX failed or took too long" >&2
    stop_wine
    rm -rf "$WINEPREFIX"
    exit 1
  fi
  timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
fi

status=0
timeout --kill-after=10 "$limit" wine "$@" | tr -d '\r' || status=$?
if ((status == 124 || status == 137)); then
  echo "wine-run: $1 did not finish within $limit seconds" >&2
fi
stop_wine
exit "$status"
