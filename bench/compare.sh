#!/usr/bin/env bash
# Times a whole scan (sizes included) of TREE against `du -s`, `gdu` and the bare getdents+statx floor
# (walk_floor, beside the scan bench) on the same tree, in the same run, with a warm cache: each round
# runs the four one after the other, and the table shows the median wall
# time and the largest peak memory (maximum resident set size) of each, and the median time the scan took
# to its first item. Run it under `taskset -c 0,1` to see two processors. Then it runs each once more under
# `strace -f -c` and shows the calls that list and read the disk per folder of the tree (getdents64, the
# stat calls, openat, and preadv2, with which the scan reads the first bytes of a file it can't tell by its
# name), so that a folder listed twice or a file read for nothing shows beside du and gdu, which list each
# folder once and read no file.
#
#     bench/compare.sh TREE [ROUNDS] [SCAN_BENCH]
#
# SCAN_BENCH defaults to build/release/bench/scan_bench (see bench/README.md). With BEFORE=PATH, the scan
# bench of an earlier state runs too, right before the scan in each round, and its row and ratio show beside
# the others'; with STRACE=0 the call counts are left out.
set -euo pipefail

tree=${1:?usage: bench/compare.sh TREE [ROUNDS] [SCAN_BENCH]}
rounds=${2:-3}
scan_bench=${3:-build/release/bench/scan_bench}
walk_floor=$(dirname "$scan_bench")/walk_floor

for tool in /usr/bin/time strace du gdu "$scan_bench" "$walk_floor"; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Reads the tree once so that every tool meets the same warm cache.
du -s "$tree" >/dev/null

# One timed run of a tool: appends "wall_seconds peak_kilobytes" to its record.
run() {
  local name=$1
  shift
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" >"$scratch/$name.out"
  cat "$scratch/time" >>"$scratch/$name.times"
}

before=${BEFORE:-}
for ((round = 1; round <= rounds; round++)); do
  [[ -n $before ]] && run before "$before" "$tree"
  run scan "$scan_bench" "$tree"
  sed -n 's/.* \([0-9.]*\) s to the first item.*/\1/p' "$scratch/scan.out" >>"$scratch/first.times"
  run du du -s "$tree"
  run gdu gdu -n -s -p "$tree"
  run floor "$walk_floor" "$tree"
done

median_wall() { cut -d' ' -f1 "$scratch/$1.times" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
range_wall() { cut -d' ' -f1 "$scratch/$1.times" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
peak_mb() { cut -d' ' -f2 "$scratch/$1.times" | sort -g | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }

echo "tree: $tree ($(find "$tree" -type f | wc -l) files), $rounds rounds, $(nproc) processors," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "last scan: $(cat "$scratch/scan.out")"
printf '%-6s %12s %16s %14s\n' tool 'wall (s)' 'min-max (s)' 'peak RSS (MB)'
for name in ${before:+before} scan du gdu floor; do
  printf '%-6s %12s %16s %14s\n' "$name" "$(median_wall "$name")" "$(range_wall "$name")" "$(peak_mb "$name")"
done
[[ -n $before ]] && awk -v b="$(median_wall before)" -v d="$(median_wall du)" -v s="$(median_wall scan)" \
  'BEGIN { printf "before / du = %.2f\nscan / before = %.2f\n", b / d, s / b }'
scan=$(median_wall scan)
first=$(sort -g "$scratch/first.times" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
awk -v s="$scan" -v f="$first" -v d="$(median_wall du)" -v g="$(median_wall gdu)" -v w="$(median_wall floor)" \
  'BEGIN { printf "scan / du  = %.2f\nscan / gdu = %.2f\nscan / floor = %.2f\nfirst item / du = %.2f (%.3f s)\n", s / d, s / g, s / w, f / d, f }'

[[ ${STRACE:-1} == 0 ]] && exit 0

# The calls of one run of a tool, children and threads included: appends "calls syscall" lines to its record.
count_calls() {
  local name=$1
  shift
  strace -f -c -o "$scratch/$name.strace" -e trace=getdents64,newfstatat,statx,openat,preadv2 "$@" \
    >/dev/null 2>&1
  # Columns: % time, seconds, usecs/call, calls, errors (left empty when none), syscall.
  awk '$NF ~ /^(getdents64|newfstatat|statx|openat|preadv2)$/ && $4 ~ /^[0-9]+$/ { print $4, $NF }' \
    "$scratch/$name.strace" >"$scratch/$name.calls"
}
count_calls scan "$scan_bench" "$tree"
count_calls du du -s "$tree"
count_calls gdu gdu -n -s -p "$tree"
count_calls floor "$walk_floor" "$tree"
folders=$(find "$tree" -type d | wc -l)
echo "calls per folder ($folders folders; strace -f -c, one run each)"
printf '%-6s %12s %12s %12s %12s %12s\n' tool getdents64 newfstatat statx openat preadv2
for name in scan du gdu floor; do
  per() { awk -v s="$1" -v f="$folders" '$2 == s { n = $1 } END { printf "%.2f", n / f }' "$scratch/$name.calls"; }
  printf '%-6s %12s %12s %12s %12s %12s\n' "$name" "$(per getdents64)" "$(per newfstatat)" "$(per statx)" \
    "$(per openat)" "$(per preadv2)"
done
echo "scan calls: $(awk '{ printf "%s %s  ", $2, $1 }' "$scratch/scan.calls")"
