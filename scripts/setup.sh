#!/usr/bin/env bash
# Installs what the native and the Windows builds and their tests need on Debian 12, as root,
# and the Verovio engraving toolkit and the driver of Chromium into the build folder. Does
# nothing, and never touches apt or npm, when everything is already there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZK_BUILD_DIR:-$root/build}"
# Pinned: the picture test counts elements of the SVG this version writes.
verovio="verovio@6.3.0"
# Drives the machine's Chromium in the test of the serve page; it downloads no browser.
playwright="playwright-core@1.66.0"

packages=(
  cmake g++ pkg-config clang-format
  googletest libgtest-dev libbenchmark-dev libtinyxml2-dev valgrind
  libzip-dev libxml2-dev libxml2-utils
  clang libclang-rt-dev
  g++-mingw-w64-i686 dpkg-dev
  wine wine32:i386 xvfb xauth
  librsvg2-bin
  tmux bc
  libcpp-httplib-dev nlohmann-json3-dev chromium
)

installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == "install ok installed" ]]
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done

install_packages() {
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
}

# NAME@VERSION into the build folder's node_modules, unless that version is there.
install_node_package() {
  local wanted="$1" name="${1%@*}" installed_version
  installed_version="$(node -p "require('$build/node/node_modules/$name/package.json').version" 2>/dev/null || true)"
  [[ "$name@$installed_version" == "$wanted" ]] && return
  # Node.js with its npm is the machine's own (NodeSource), not one of the packages above.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "setup: node and npm are needed for $wanted" >&2
    exit 1
  fi
  echo "setup: installing $wanted into $build/node"
  mkdir -p "$build/node"
  npm install --prefix "$build/node" --no-audit --no-fund --loglevel=error "$wanted" >/dev/null
}

if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
else
  install_packages
fi
install_node_package "$verovio"
install_node_package "$playwright"
