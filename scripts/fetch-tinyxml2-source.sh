#!/usr/bin/env bash
# Unpacks Debian's tinyxml2 source package for the Windows build and prints its folder.
# The sources stay outside the committed tree (default: third_party/, which git ignores).
# Usage: fetch-tinyxml2-source.sh [CACHE_FOLDER]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${1:-$root/third_party/tinyxml2}"

find_unpacked() {
  local found
  for found in "$cache"/tinyxml2-*/tinyxml2.cpp; do
    [[ -f "$found" ]] && { dirname "$found"; return 0; }
  done
  return 1
}

if folder="$(find_unpacked)"; then
  echo "$folder"
  exit 0
fi

# Source lists next to the machine's binary lists, same mirrors and keys; the machine's own
# sources file stays as it is.
debian_sources=/etc/apt/sources.list.d/debian.sources
source_lists=/etc/apt/sources.list.d/zk-deb-src.sources
if [[ ! -f "$source_lists" ]]; then
  if [[ -f "$debian_sources" ]]; then
    sed 's/^Types:.*/Types: deb-src/' "$debian_sources" >"$source_lists"
  else
    cat >"$source_lists" <<'LISTS'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LISTS
  fi
  apt-get update -q </dev/null >&2
elif ! compgen -G "/var/lib/apt/lists/*_source_Sources*" >/dev/null; then
  apt-get update -q </dev/null >&2
fi

mkdir -p "$cache"
(cd "$cache" && apt-get source -q tinyxml2 </dev/null) >&2

folder="$(find_unpacked)" || { echo "tinyxml2 sources not found in $cache" >&2; exit 1; }
echo "$folder"
