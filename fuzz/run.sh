#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of
# seconds (default 60), all at once. The committed seeds stay untouched: each
# run works on a corpus of its own under the build folder.
#   fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_packages "${run_packages[@]}" "${fuzz_packages[@]}"
seconds=${1:-60}
build=build-fuzz
targets=(fuzz_parse fuzz_leading_number fuzz_entries fuzz_m3u fuzz_xspf)

cmake --preset fuzz >/dev/null
cmake --build "$build" --target "${targets[@]}"

if command -v llvm-symbolizer-14 >/dev/null; then
  export ASAN_SYMBOLIZER_PATH
  ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14)
fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

seeds() {
  case $1 in
    fuzz_parse) echo parse ;;
    fuzz_leading_number) echo number ;;
    fuzz_entries) echo entries ;;
    fuzz_m3u) echo m3u ;;
    fuzz_xspf) echo xspf ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work" "$build/artifacts/$t"
  # Long enough for a text beyond what the list shows (kMaxShownChars).
  extra=()
  [ "$t" = fuzz_parse ] && extra=(-dict=fuzz/pls.dict -max_len=20000)
  # Long enough for an unrecognised line beyond what its finding shows.
  [ "$t" = fuzz_entries ] && extra=(-dict=fuzz/entries.dict -max_len=4096)
  [ "$t" = fuzz_m3u ] && extra=(-dict=fuzz/m3u.dict -max_len=4096)
  [ "$t" = fuzz_xspf ] && extra=(-dict=fuzz/xspf.dict -max_len=8192)
  # -rss_limit_mb leaves room for ASan's shadow; -timeout catches a hang.
  "$build/fuzz/$t" "$work" "fuzz/corpus/$(seeds "$t")" "${extra[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t/" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "== $t: no fault in ${seconds} s"
  else
    echo "== $t: FAULT, see $build/$t.log and $build/artifacts/$t/" >&2
    tail -n 60 "$build/$t.log" >&2
    status=1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|stat::new_units_added)' "$build/$t.log" || true
  echo "corpus: $(find "$build/corpus/$t" -type f | wc -l) inputs"
done
exit $status
