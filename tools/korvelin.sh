#!/usr/bin/env bash
# Sets up a Debian 12 machine for Korvelin, builds it and runs it or its tests.
#   tools/korvelin.sh run    install what is missing, build, start the program
#   tools/korvelin.sh test   install what is missing, build from nothing, run every test
set -euo pipefail

cd "$(dirname "$0")/.."
mode=${1:-run}

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libbenchmark-dev
  fonts-dejavu-core fonts-liberation2
  xvfb xauth
  desktop-file-utils appstream
  clang-14 libclang-rt-14-dev llvm-14
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" --parallel
}

install_packages
case "$mode" in
  run)
    configure_and_build build
    exec ./build/src/korvelin
    ;;
  test)
    rm -rf build-test
    configure_and_build build-test
    ctest --test-dir build-test --output-on-failure --parallel "$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
