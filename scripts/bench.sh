#!/usr/bin/env bash
# Measures speed and memory, side by side in one run. First the Google Benchmark executables of
# the build (bench/*_bench: the scan in-process against a plain read of the same file). Then the
# whole program: "velomire /W" over BBSes of 1,000, 32,767, 200,000 and 3,300,000 users against
# the floor (bench/floor.cpp: the least a program can do to write the same four screens, checked
# byte for byte against the program's at every size) and against "cat USERS.DAT >/dev/null", in
# PAIRS alternating rounds (default 11) of the three in turn. It prints, per size and cache
# state, the medians of the times and of the per-round ratios with their spread (the middle half
# of the rounds), and the peak resident set sizes (GNU time, the largest of three runs). Each user
# file is measured in the page cache as just written and as read from the disk (dropped from the
# cache, then read back).
# Usage: scripts/bench.sh [BUILD_DIR] (default build/default). SIZES="1000 32767" for fewer sizes,
# GOOGLE_BENCH=0 to skip the Google Benchmark executables.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
pairs=${PAIRS:-11}
read -r -a sizes <<<"${SIZES:-1000 32767 200000 3300000}"
# Runs per sample, so that even the smallest sample lasts long enough to time to the millisecond.
declare -A repeats=([1000]=30 [32767]=6 [200000]=2 [3300000]=1)

./scripts/setup.sh time
if [[ ${GOOGLE_BENCH:-1} != 0 ]]; then
  for bench in "$build"/bench/*_bench; do
    [[ -x "$bench" ]] || continue
    echo "== $(basename "$bench")"
    "$bench" --benchmark_min_time=0.5
  done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velomire-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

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

# The median and the quartiles of the numbers on standard input: "median p25 p75".
spread() {
  sort -g | awk '{ v[NR] = $1 }
    function at(q,  i) { i = 1 + q * (NR - 1); return v[int(i)] + (i - int(i)) * (v[int(i) + 1] - v[int(i)]) }
    END { printf "%.3f %.3f %.3f\n", at(0.5), at(0.25), at(0.75) }'
}

# The four screens the program wrote, against those the floor writes from the same inputs.
check_floor() {
  local bbs=$1 name
  "$bbs/velomire" /W
  mkdir -p "$work/screens"
  cp "$bbs"/screens/* "$work/screens/"
  "$build/bench/velomire_floor" "$bbs/velomir.INI"
  for name in hello1 hello1c bday bdayc; do
    if ! cmp -s "$bbs/screens/$name" "$work/screens/$name"; then
      echo "the floor's $name differs from the program's at $(basename "$bbs") records" >&2
      exit 1
    fi
  done
  rm -rf "$work/screens"
}

# PAIRS rounds of the program, the floor and cat on the BBS $1 of $2 users, in turn (the order
# reversed every other round); appends a line of results to $work/rows.
measure() {
  local bbs=$1 size=$2 state=$3 users=$1/bbs/users.dat n=${repeats[$2]}
  local -a order
  : >"$work/v" && : >"$work/f" && : >"$work/c"
  for ((round = 0; round < pairs; round++)); do
    if ((round % 2 == 0)); then order=(v f c); else order=(c f v); fi
    for who in "${order[@]}"; do
      case $who in
        v) sample "$n" "$bbs/velomire" /W >>"$work/v" ;;
        f) sample "$n" "$build/bench/velomire_floor" "$bbs/velomir.INI" >>"$work/f" ;;
        c) sample "$n" cat "$users" >>"$work/c" ;;
      esac
    done
  done
  paste -d ' ' "$work/v" "$work/f" "$work/c" >"$work/rounds"
  # Columns: program wall, CPU; floor wall, CPU; cat wall, CPU.
  col() { awk "{ print $1 }" "$work/rounds" | spread; }
  echo "$size $state $(col '$1 * 1000' | cut -d' ' -f1) $(col '$3 * 1000' | cut -d' ' -f1)" \
    "$(col '$1 / $3') $(col '$1 / $5')" \
    "$(col '$2 * 1000' | cut -d' ' -f1) $(col '$4 * 1000' | cut -d' ' -f1)" \
    "$(col '($4 > 0 ? $2 / $4 : 0)') $(col '($6 > 0 ? $2 / $6 : 0)')" \
    "$(peak_kb "$bbs/velomire" /W) $(peak_kb "$build/bench/velomire_floor" "$bbs/velomir.INI")" \
    "$(peak_kb cat "$users")" >>"$work/rows"
}

: >"$work/rows"
for size in "${sizes[@]}"; do
  bbs=$work/$size
  "$build/demo/velomire_make_bbs" "$bbs" "$size"
  cp "$build/app/velomire" "$bbs/velomire"
  users=$bbs/bbs/users.dat
  check_floor "$bbs"
  measure "$bbs" "$size" written
  # Out of the page cache and back in, as a file read from the disk.
  sync "$users"
  dd if="$users" iflag=nocache count=0 status=none
  cat "$users" >/dev/null
  measure "$bbs" "$size" read
  rm -rf "$bbs"
done

echo
echo "== velomire /W against the floor (bench/velomire_floor) and cat USERS.DAT >/dev/null, whole"
echo "   process, $pairs alternating rounds, warm cache; ratios: median [middle half of the rounds]"
for kind in wall CPU; do
  echo
  printf '%9s %7s %9s %9s %23s %23s\n' records cache "$kind ms" "floor ms" "/ floor" "/ cat"
  awk -v kind="$kind" '{
    o = kind == "wall" ? 0 : 8
    printf "%9d %7s %9.2f %9.2f %7.3f [%5.3f-%5.3f] %7.3f [%5.3f-%5.3f]\n", $1, $2, $(3 + o),
      $(4 + o), $(5 + o), $(6 + o), $(7 + o), $(8 + o), $(9 + o), $(10 + o)
  }' "$work/rows"
done
echo
printf '%9s %7s %9s %9s %9s %9s\n' records cache "peak KB" "floor KB" "cat KB" "- floor"
awk '{ printf "%9d %7s %9d %9d %9d %9d\n", $1, $2, $19, $20, $21, $19 - $20 }' "$work/rows"
echo "(targets: wall and CPU at most 1.15 times the floor's at 1000 records and 1.05 from 32767 on,"
echo " in both cache states; peak at most the floor's + 2048 KB at every size)"
