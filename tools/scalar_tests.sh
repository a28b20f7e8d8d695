#!/usr/bin/env bash
# Builds the core's tests without vector instructions (KORVELIN_SIMD=OFF) and
# runs them, so that the plain code other processors run is tested too.
#   tools/scalar_tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_packages "${run_packages[@]}" "${test_packages[@]}"
build=build-scalar

rm -rf "$build"
cmake --preset scalar
# The tests labelled "core" are those without widgets (tests/CMakeLists.txt).
cmake --build "$build" --parallel --target korvelin_core_tests
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -L core
