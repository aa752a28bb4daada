#!/usr/bin/env bash
# Measures speed and memory, side by side in one run. First the Google Benchmark executables of
# the build (bench/*_bench: the scan in-process against a plain read of the same file). Then the
# whole program: "velomire /W" over BBSes of 1,000, 32,767, 200,000 and 1,000,000 users against
# "cat USERS.DAT >/dev/null" on the same file with a warm cache, taking turns, RUNS samples each
# (default 7); it prints the median wall and CPU time per run, their ratios, the peak resident set
# sizes (GNU time) and the time per record at each size. Each user file is measured in the page
# cache as read from the disk (dropped from the cache, then read back) and as just written.
# Usage: scripts/bench.sh [BUILD_DIR] (default build/default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
runs=${RUNS:-7}
sizes=(1000 32767 200000 1000000)
# Runs per sample, so that even the smallest sample lasts long enough to time to the millisecond.
declare -A repeats=([1000]=40 [32767]=10 [200000]=3 [1000000]=1)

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

# One sample: the command run REPEATS times in a row; prints wall and CPU (user + system) seconds
# per run.
sample() {
  local repeats=$1 timing
  shift
  timing=$({ TIMEFORMAT='%3R %3U %3S'; time (for ((i = 0; i < repeats; i++)); do "$@" >/dev/null; done); } 2>&1)
  awk -v n="$repeats" '{ printf "%.6f %.6f\n", $1 / n, ($2 + $3) / n }' <<<"$timing"
}

# The peak resident set size in KB of the command, the largest of three runs.
peak_kb() {
  local peak=0 kb
  for _ in 1 2 3; do
    kb=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
    ((kb > peak)) && peak=$kb
  done
  echo "$peak"
}

# Measures the program and cat on the BBS $1 of $2 users; appends a line of results to $work/rows.
measure() {
  local bbs=$1 size=$2 state=$3 users=$1/bbs/users.dat
  : >"$work/run.txt"
  : >"$work/cat.txt"
  for ((run = 0; run < runs; run++)); do
    sample "${repeats[$size]}" "$bbs/velomire" /W >>"$work/run.txt"
    sample "${repeats[$size]}" cat "$users" >>"$work/cat.txt"
  done
  echo "$size $state $(awk '{ print $1 }' "$work/run.txt" | median)" \
    "$(awk '{ print $1 }' "$work/cat.txt" | median) $(awk '{ print $2 }' "$work/run.txt" | median)" \
    "$(awk '{ print $2 }' "$work/cat.txt" | median) $(peak_kb "$bbs/velomire" /W)" \
    "$(peak_kb cat "$users")" >>"$work/rows"
}

: >"$work/rows"
for size in "${sizes[@]}"; do
  bbs=$work/$size
  "$build/demo/velomire_make_bbs" "$bbs" "$size"
  cp "$build/app/velomire" "$bbs/velomire"
  users=$bbs/bbs/users.dat
  "$bbs/velomire" /W
  measure "$bbs" "$size" written
  # Out of the page cache and back in, as a file read from the disk.
  sync "$users"
  dd if="$users" iflag=nocache count=0 status=none
  cat "$users" >/dev/null
  measure "$bbs" "$size" read
  rm -rf "$bbs"
done

echo
echo "== velomire /W against cat USERS.DAT >/dev/null, whole process (median of $runs samples, warm cache)"
printf '%9s %7s %8s %8s %6s %8s %8s %6s %8s %8s %8s %9s\n' records cache "wall ms" "cat ms" \
  ratio "CPU ms" "cat ms" ratio "peak KB" "cat KB" "diff KB" "ns/record"
for state in read written; do
  awk -v state="$state" '$2 == state {
    printf "%9d %7s %8.2f %8.2f %6.2f %8.2f %8.2f %6.2f %8d %8d %8d %9.0f\n", $1, $2, $3 * 1000,
      $4 * 1000, $3 / $4, $5 * 1000, $6 * 1000, ($6 > 0 ? $5 / $6 : 0), $7, $8, $7 - $8, $3 * 1e9 / $1
  }' "$work/rows"
done
echo "(targets: CPU ratio at most 1.0 and wall ratio at most 1.3 at 32767 records; peak at most cat's"
echo " + 4096 KB at every size; ns/record about constant from 32767 records on)"
