#!/usr/bin/env bash
# Sets up a Debian 12 machine for Korvelin, builds it and runs it or its tests.
#   tools/korvelin.sh run [ARG...]  install what building and running needs, build,
#                                   start the program with ARG... (e.g. FILE.pls)
#   tools/korvelin.sh test          also install what the tests need, build from
#                                   nothing, run every test
set -euo pipefail

cd "$(dirname "$0")/.."
. tools/packages.sh
mode=${1:-run}
[ $# -gt 0 ] && shift

case "$mode" in
  run)
    install_packages "${run_packages[@]}"
    cmake --preset default
    cmake --build build --parallel --target korvelin
    exec ./build/src/korvelin "$@"
    ;;
  test)
    install_packages "${run_packages[@]}" "${test_packages[@]}"
    rm -rf build-test
    # CI holds the build to no compiler warning; a user's newer compiler may warn.
    werror=OFF
    [ "${CI:-}" = true ] && werror=ON
    cmake --preset test -DKORVELIN_WERROR="$werror"
    cmake --build build-test --parallel
    ctest --test-dir build-test --output-on-failure --parallel "$(nproc)"
    ;;
  *)
    echo "usage: $0 run [ARG...] | test" >&2
    exit 2
    ;;
esac
