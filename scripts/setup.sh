#!/usr/bin/env bash
# Installs what the native and the Windows builds and their tests need on Debian 12, as root.
# Does nothing, and never touches apt, when every package is already there.
set -euo pipefail

packages=(
  cmake g++ pkg-config
  googletest libgtest-dev libbenchmark-dev libtinyxml2-dev valgrind
  libzip-dev libxml2-utils
  clang libclang-rt-dev
  g++-mingw-w64-i686 dpkg-dev
  wine wine32:i386 xvfb xauth
)

installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == "install ok installed" ]]
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  exit 0
fi

if ((EUID != 0)); then
  echo "setup: missing packages (${missing[*]}); run this script as root" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -q
apt-get install -y -q "${missing[@]}" </dev/null
