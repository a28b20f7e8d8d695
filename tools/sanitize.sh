#!/usr/bin/env bash
# Builds every test a second time with a sanitizer and runs them; any report
# fails the run. Each mode builds in a folder of its own.
#   tools/sanitize.sh [address]  AddressSanitizer, UndefinedBehaviorSanitizer (with
#                                float-to-integer overflow, which GCC leaves out of
#                                "undefined") and leak checking, in build-asan
#   tools/sanitize.sh thread     ThreadSanitizer, in build-tsan
# The build uses every core unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# GCC brings its sanitizer runtimes along.
install_packages "${run_packages[@]}" "${test_packages[@]}"
mode=${1:-address}

# The flags are those of the presets.
case "$mode" in
  address) preset=asan ;;
  thread) preset=tsan ;;
  *)
    echo "usage: $0 [address|thread]" >&2
    exit 2
    ;;
esac
build=build-$preset

rm -rf "$build"
cmake --preset "$preset"
cmake --build "$build"

run_tests() {
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
}

case "$mode" in
  address)
    # Leaks are reported at exit. Qt and fontconfig report none on the offscreen
    # platform, so nothing is suppressed.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run_tests
    ;;
  thread)
    # A test that reads a written file back with python3 forks while QtTest's
    # watchdog runs; the child only execs, so the fork is let be.
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/tools/tsan.supp
    # The core's tests, where the reader's threads run, with nothing of ours let
    # go (tools/tsan.supp says what is, and why).
    run_tests --label-exclude gui
    # The window tests paint, and QtGui converts images in Qt's thread pool.
    # Debian's Qt is not built with the sanitizer, so the futexes behind the
    # pool's mutexes and semaphores are invisible and every hand-over between
    # its threads looks like a race. Only there, accesses made inside code that
    # is not instrumented (Qt's own) are let go; every access our code makes is
    # still checked, and so are all locks and thread starts and joins.
    TSAN_OPTIONS=$TSAN_OPTIONS:ignore_noninstrumented_modules=1 run_tests --label-regex gui
    ;;
esac
