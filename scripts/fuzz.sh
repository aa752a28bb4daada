#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz") and runs each for a bounded time, all at once,
# starting from the committed corpus and earlier findings. Fails when any target finds an input
# that breaks a property or trips a sanitizer. Usage: scripts/fuzz.sh [SECONDS], default
# $FUZZ_SECONDS or 60 per target.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
# Longest input per target: enough for a value past the profile buffer, a number of many digits,
# a configuration across the reader's 64 KB blocks, a user file of a dozen records.
declare -A max_len=(
  [ini_fuzz]=4096
  [parse_number_fuzz]=2048
  [bbs_info_fuzz]=140000
  [generation_fuzz]=16384
)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=build/fuzz/work
# The targets write scratch files; a memory file system keeps that fast.
scratch=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm

pids=()
for target in "${!max_len[@]}"; do
  rm -rf "$work/$target"
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  inputs=("fuzz/corpus/$target")
  [[ -d "fuzz/regressions/$target" ]] && inputs+=("fuzz/regressions/$target")
  TMPDIR=$scratch "build/fuzz/fuzz/$target" -max_total_time="$seconds" \
    -max_len="${max_len[$target]}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$target/findings/" \
    "$work/$target/corpus" "${inputs[@]}" >"$work/$target/log" 2>&1 &
  pids+=("$!:$target")
done

failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  target=${entry#*:}
  if wait "$pid"; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$work/$target/log" || true)
    echo "$target: no findings (${runs##* } runs in ${seconds}s)"
  else
    failed=1
    echo "$target: FINDING, log in $work/$target/log"
    tail -n 40 "$work/$target/log"
    for finding in "$work/$target/findings"/*; do
      [[ -e "$finding" ]] || continue
      echo "  input: $finding (once fixed, copy it into fuzz/regressions/$target/ to replay it in every test run)"
    done
  fi
done
exit "$failed"
