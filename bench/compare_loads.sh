#!/usr/bin/env bash
# Times loads of one playlist by one or more builds beside `wc -l` on the same
# file, in turn within one loop, so that a busy machine slows them alike.
#   bench/compare_loads.sh RUNS FILE BENCH [BENCH...]
# BENCH is a korvelin_bench; each prints the median, least and largest
# load_ms (load command to the list's first paint), load_cpu_ms and the largest
# peak_rss_kib of its RUNS runs of --load-once, and its median as a multiple of
# the median of `wc -l` (a whole process, start to exit), and the machine's
# load average before and after, which tells how far the times are to be
# trusted. Put `taskset -c N` before the script to run everything on one
# processor.
set -euo pipefail
export LC_ALL=C  # a point in the times, whatever the locale
[ $# -ge 3 ] || { echo "usage: $0 RUNS FILE BENCH [BENCH...]" >&2; exit 2; }
runs=$1 file=$2
shift 2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
load_before=$(cut -d' ' -f1 /proc/loadavg)
for ((i = 0; i < runs; i++)); do
  for b in "$@"; do
    "$b" --load-once "$file" | tr '\n' ' ' | sed "s|^|$b |" >>"$out"
    echo >>"$out"
  done
  start=$EPOCHREALTIME
  wc -l "$file" >/dev/null
  end=$EPOCHREALTIME
  echo "wc load_ms=$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f", (e - s) * 1000}')" >>"$out"
done
median() { sort -g | awk '{v[NR] = $1} END {printf "%.1f %.1f %.1f\n", v[int((NR + 1) / 2)], v[1], v[NR]}'; }
field() { grep "^$1 " "$out" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
read -r wc_med wc_min wc_max < <(field wc load_ms | median)
echo "wc -l: median ${wc_med} ms (least ${wc_min}, largest ${wc_max})"
for b in "$@"; do
  read -r med min max < <(field "$b" load_ms | median)
  read -r cpu _ _ < <(field "$b" load_cpu_ms | median)
  peak=$(field "$b" peak_rss_kib | sort -n | tail -1)
  ratio=$(awk -v a="$med" -v w="$wc_med" 'BEGIN {printf "%.1f", a / w}')
  echo "$b: load_ms median $med (least $min, largest $max), load_cpu_ms $cpu," \
    "peak $((peak / 1024)) MiB; ${ratio} x wc -l"
done
echo "load average: $load_before before, $(cut -d' ' -f1 /proc/loadavg) after"
