#!/bin/sh
# save_vs_copy.sh KORVELIN FILE FORMAT...: for each format, one whole-process
# `korvelin --save-as` of FILE beside `cat FILE > /dev/null` plus `cp OUT OUT2`
# in the same run, on four processors, with the save's peak memory.
set -eu
korvelin=$1
file=$2
shift 2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
now() { date +%s.%N; }
for format in "$@"; do
    start=$(now)
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f %M -o "$out/rss" \
        taskset -c 0-3 "$korvelin" --save-as "$out/o.$format" "$file" >/dev/null
    saved=$(now)
    taskset -c 0-3 cat "$file" >/dev/null
    taskset -c 0-3 cp "$out/o.$format" "$out/o2.$format"
    copied=$(now)
    echo "$format" "$start" "$saved" "$copied" "$(cat "$out/rss")" "$(stat -c %s "$out/o.$format")" |
        awk '{ save = $3 - $2; copy = $4 - $3;
               printf "%s save_s=%.3f cat_cp_s=%.3f ratio=%.1f peak_rss_kib=%d out_bytes=%d\n",
                      $1, save, copy, save / copy, $5, $6 }'
    rm -f "$out/o.$format" "$out/o2.$format"
done
