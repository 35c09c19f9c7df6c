#!/usr/bin/env bash
# Times a whole scan (sizes included) of TREE against `du -s` and `gdu` on the same tree, in the same run,
# with a warm cache: each round runs the three one after the other, and the table shows the median wall
# time and the largest peak memory (maximum resident set size) of each.
#
#     bench/compare.sh TREE [ROUNDS] [SCAN_BENCH]
#
# SCAN_BENCH defaults to build/release/bench/scan_bench (see bench/README.md).
set -euo pipefail

tree=${1:?usage: bench/compare.sh TREE [ROUNDS] [SCAN_BENCH]}
rounds=${2:-3}
scan_bench=${3:-build/release/bench/scan_bench}

for tool in /usr/bin/time du gdu "$scan_bench"; do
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

for ((round = 1; round <= rounds; round++)); do
  run scan "$scan_bench" "$tree"
  run du du -s "$tree"
  run gdu gdu -n -s -p "$tree"
done

median_wall() { cut -d' ' -f1 "$scratch/$1.times" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak_mb() { cut -d' ' -f2 "$scratch/$1.times" | sort -g | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }

echo "tree: $tree ($(find "$tree" -type f | wc -l) files), $rounds rounds, $(nproc) processors"
echo "last scan: $(cat "$scratch/scan.out")"
printf '%-6s %12s %14s\n' tool 'wall (s)' 'peak RSS (MB)'
for name in scan du gdu; do
  printf '%-6s %12s %14s\n' "$name" "$(median_wall "$name")" "$(peak_mb "$name")"
done
scan=$(median_wall scan)
awk -v s="$scan" -v d="$(median_wall du)" -v g="$(median_wall gdu)" \
  'BEGIN { printf "scan / du  = %.2f\nscan / gdu = %.2f\n", s / d, s / g }'
