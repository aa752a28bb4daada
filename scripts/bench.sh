#!/usr/bin/env bash
# Measures speed and memory. First the Google Benchmark executables of the build (bench/*_bench),
# then the whole program: the unattended run over user files of 1,000, 32,767 and 200,000
# records, each run RUNS times (default 5) with a warm cache, giving the median elapsed time,
# the peak resident set size (GNU time -v) and their ratios, and the run's time over a plain
# sequential read of the same file. Usage: scripts/bench.sh [BUILD_DIR] (default build/default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${RUNS:-5}
sizes=(1000 32767 200000)

./scripts/setup.sh time
for bench in "$build"/bench/*_bench; do
  [[ -x "$bench" ]] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.5
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velomire-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Wall-clock seconds of one run of the command given.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}

declare -A elapsed rss read
for size in "${sizes[@]}"; do
  bbs=$work/$size
  "$build/demo/velomire_make_bbs" "$bbs" "$size"
  cp "$build/app/velomire" "$bbs/velomire"
  users=$bbs/bbs/users.dat
  cat "$users" >/dev/null  # warm the cache
  times=() peak=0
  for ((run = 0; run < runs; run++)); do
    times+=("$(seconds /usr/bin/time -v -o "$bbs/time.txt" "$bbs/velomire" /W)")
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$bbs/time.txt")
    ((kb > peak)) && peak=$kb
  done
  elapsed[$size]=$(printf '%s\n' "${times[@]}" | median)
  rss[$size]=$peak
  # The plain read in the scan's block size (512 records).
  read[$size]=$(for ((run = 0; run < runs; run++)); do
    seconds dd if="$users" of=/dev/null bs=704000 status=none
  done | median)
  rm -f "$users"
done

echo
echo "== velomire /W, whole process (median of $runs runs, warm cache)"
printf '%10s %12s %14s %16s %14s\n' records "elapsed ms" "peak RSS KB" "plain read ms" "run / read"
for size in "${sizes[@]}"; do
  awk -v n="$size" -v e="${elapsed[$size]}" -v m="${rss[$size]}" -v r="${read[$size]}" \
    'BEGIN { printf "%10d %12.1f %14d %16.1f %14.2f\n", n, e * 1000, m, r * 1000, e / r }'
done
first=${sizes[0]} middle=${sizes[1]} last=${sizes[2]}
awk -v e1="${elapsed[$first]}" -v e2="${elapsed[$middle]}" -v e3="${elapsed[$last]}" \
  -v m1="${rss[$first]}" -v m3="${rss[$last]}" -v n1="$first" -v n2="$middle" -v n3="$last" 'BEGIN {
  printf "elapsed %d/%d records: %.2f (records ratio %.2f)\n", n2, n1, e2 / e1, n2 / n1
  printf "elapsed %d/%d records: %.2f (records ratio %.2f)\n", n3, n2, e3 / e2, n3 / n2
  printf "peak RSS %d/%d records: %.2f\n", n3, n1, m3 / m1
}'
