#!/bin/sh
# save_vs_copy.sh KORVELIN[,KORVELIN...] FILE FORMAT...: for each format, one
# whole-process `korvelin --save-as` of FILE beside `cat FILE > /dev/null` plus
# `cp OUT OUT2` in the same run, on four processors, with the save's peak
# memory. Several builds, separated by commas, take turns in each run. With
# RUNS=N in the environment everything is run N times, and the medians of each
# build and format follow the runs' lines.
set -eu
builds=$1
file=$2
shift 2
runs=${RUNS:-1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
now() { date +%s.%N; }
run=1
while [ "$run" -le "$runs" ]; do
    for format in "$@"; do
        old_ifs=$IFS
        IFS=,
        for korvelin in $builds; do
            IFS=$old_ifs
            start=$(now)
            QT_QPA_PLATFORM=offscreen /usr/bin/time -f %M -o "$out/rss" \
                taskset -c 0-3 "$korvelin" --save-as "$out/o.$format" "$file" >/dev/null
            saved=$(now)
            taskset -c 0-3 cat "$file" >/dev/null
            taskset -c 0-3 cp "$out/o.$format" "$out/o2.$format"
            copied=$(now)
            echo "$format" "$start" "$saved" "$copied" "$(cat "$out/rss")" \
                "$(stat -c %s "$out/o.$format")" "$korvelin" |
                awk '{ save = $3 - $2; copy = $4 - $3;
                       printf "%s save_s=%.3f cat_cp_s=%.3f ratio=%.1f peak_rss_kib=%d out_bytes=%d",
                              $1, save, copy, save / copy, $5, $6 }
                     NF > 6 { printf " build=%s", $7 } { printf "\n" }' | tee -a "$out/runs"
            rm -f "$out/o.$format" "$out/o2.$format"
        done
        IFS=$old_ifs
    done
    run=$((run + 1))
done
[ "$runs" -gt 1 ] || exit 0
# Medians of each build and format, and the ratio of the two medians.
for format in "$@"; do
    old_ifs=$IFS
    IFS=,
    for korvelin in $builds; do
        IFS=$old_ifs
        awk -v f="$format" -v b="$korvelin" '
            $1 != f || $NF != "build=" b { next }
            { ++n; for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1], n] = kv[2] } }
            function median(key,    i, j, t, a) {
                for (i = 1; i <= n; ++i) a[i] = v[key, i] + 0
                for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) {
                    t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
                return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
            }
            END { s = median("save_s"); c = median("cat_cp_s"); p = median("peak_rss_kib")
                  printf "median %s save_s=%.3f cat_cp_s=%.3f ratio=%.1f peak_rss_kib=%d runs=%d build=%s\n",
                         f, s, c, s / c, p, n, b }' "$out/runs"
    done
    IFS=$old_ifs
done
