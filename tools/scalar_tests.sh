#!/usr/bin/env bash
# Builds the core's tests without vector instructions (KORVELIN_SIMD=OFF) and
# runs them, so that the plain code other processors run is tested too.
#   tools/scalar_tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-scalar

rm -rf "$build"
cmake --preset scalar
cmake --build "$build" --parallel --target test_playlist test_search test_stats test_app
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" \
  -R '^(test_playlist|test_search|test_stats|test_app)$'
