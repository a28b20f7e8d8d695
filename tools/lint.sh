#!/usr/bin/env bash
# The static checks: clang-tidy over every source file of src/ (the headers
# under src/ through .clang-tidy's HeaderFilterRegex), then a clang++ build of
# every target (program, tests, benchmarks) with warnings as errors. Any finding
# fails the run.
#   tools/lint.sh          both
#   tools/lint.sh tidy     clang-tidy only
# KORVELIN_JOBS sets how many run at once (default: every processor).
set -euo pipefail

cd "$(dirname "$0")/.."
mode=${1:-all}
build=build-lint
jobs=${KORVELIN_JOBS:-$(nproc)}

case "$mode" in
  all | tidy) ;;
  *)
    echo "usage: $0 [tidy]" >&2
    exit 2
    ;;
esac

. tools/packages.sh
install_packages "${run_packages[@]}" "${lint_packages[@]}"

# One configure serves both: its compile_commands.json feeds clang-tidy.
cmake --preset lint >/dev/null
# The moc and rcc outputs, which a source may include; nothing is compiled.
mapfile -t generated < <(ninja -C "$build" -t targets all | sed -n 's/^\([^ :]*_autogen\): phony$/\1/p')
if [ ${#generated[@]} -gt 0 ]; then
  cmake --build "$build" --target "${generated[@]}" >/dev/null
fi

echo "== clang-tidy"
# Each file's findings are printed together; clang's counts of the warnings it
# generated in other people's headers are left out.
tidy_one() {
  local out status=0
  out=$(clang-tidy-14 -p "$1" --quiet "$2" 2>&1) || status=$?
  out=$(grep -Ev '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' <<<"$out" || true)
  [ -z "$out" ] || printf '%s\n' "$out"
  return $status
}
export -f tidy_one
tidy_status=0
find src -name '*.cpp' -print0 | sort -z |
  xargs -0 -P "$jobs" -I{} bash -c 'tidy_one "$0" "$1"' "$build" {} || tidy_status=$?
if [ $tidy_status -ne 0 ]; then
  echo "== clang-tidy: findings above" >&2
  exit 1
fi
echo "== clang-tidy: clean"

if [ "$mode" = all ]; then
  echo "== clang++-14 -Werror build"
  cmake --build "$build" --parallel "$jobs"
  echo "== clang++-14 -Werror build: clean"
fi
