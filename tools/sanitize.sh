#!/usr/bin/env bash
# Builds every test a second time with AddressSanitizer, UndefinedBehaviorSanitizer
# (with float-to-integer overflow, which GCC leaves out of "undefined") and leak
# checking, and runs them; any report fails the run.
#   tools/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# GCC brings its sanitizer runtimes along.
install_packages "${run_packages[@]}" "${test_packages[@]}"
build=build-asan

rm -rf "$build"
# The flags are those of the preset.
cmake --preset asan
cmake --build "$build" --parallel

# Leaks are reported at exit. Qt and fontconfig report none on the offscreen
# platform, so nothing is suppressed.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
