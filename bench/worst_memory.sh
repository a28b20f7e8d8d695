#!/bin/sh
# bench/worst_memory.sh GENPLS KORVELIN BENCH DIR [KIND...]
# For each kind of korvelin_genpls --worst, makes its file in DIR and prints
# the peak memory of --check, --save-as (PLS) and a window load (--load-once)
# beside the goal of 3 x the file's size + 100 MB, in MB (10^6 bytes).
set -eu
genpls=$1 korvelin=$2 bench=$3 dir=$4
shift 4
kinds=${*:-file file-up title num ver length equals empty byte many value}
mkdir -p "$dir"
peak() { # the maximum resident size of a command, in MB
    /usr/bin/time -f '%M' -o "$dir/time.txt" "$@" >/dev/null 2>&1 || true
    awk 'END { printf "%.0f", $1 * 1024 / 1e6 }' "$dir/time.txt"
}
printf 'kind\tlines\tMB\tgoal\tcheck\tsave_as\tload\n'
for kind in $kinds; do
    case $kind in
    file | file-up | many) lines=4000000 ;;
    value) lines=300000000 ;; # bytes of the one value
    *) lines=8000000 ;;
    esac
    file=$dir/$kind.pls
    "$genpls" "$lines" "$file" --worst "$kind"
    size=$(stat -c %s "$file")
    goal=$(awk -v s="$size" 'BEGIN { printf "%.0f", 3 * s / 1e6 + 100 }')
    check=$(peak "$korvelin" --check "$file")
    save=$(peak "$korvelin" --save-as "$dir/out.pls" "$file")
    load=$(QT_QPA_PLATFORM=offscreen peak "$bench" --load-once "$file")
    printf '%s\t%s\t%.1f\t%s\t%s\t%s\t%s\n' "$kind" "$lines" \
        "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')" "$goal" "$check" "$save" "$load"
    rm -f "$file" "$dir/out.pls"
done
rm -f "$dir/time.txt"
