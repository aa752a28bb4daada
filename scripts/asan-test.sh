#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (preset "asan") and runs
# the whole test suite under them. Fails on a failing test and on any sanitizer report, including
# one from a program a test started and killed or expected to fail: every report goes to a log
# file, and any log file fails the run. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset asan
cmake --build --preset asan

reports=build/asan/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
common="log_path=$PWD/$reports/report:print_stacktrace=1"
export ASAN_OPTIONS="$common:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="$common:halt_on_error=1"
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[[ -x $symbolizer ]] && export ASAN_SYMBOLIZER_PATH=$symbolizer

status=0
ctest --preset asan "$@" || status=$?

if compgen -G "$reports/report*" >/dev/null; then
  echo "Sanitizer reports:"
  for report in "$reports"/report*; do
    echo "== $report"
    cat "$report"
  done
  exit 1
fi
exit "$status"
