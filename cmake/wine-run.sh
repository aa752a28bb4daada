#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross build's tests: `wine-run.sh WINE PROGRAM ARGS`.
# Quiet, headless, and never offering to install Mono or Gecko (a dialog nobody would answer) nor
# adding menu entries to the desktop. Settings already in the environment win.
#
# Under heavy load Wine now and then fails to start a program at all: it gives up within a
# fraction of a second with a failed exit status and without a byte of output. That start-up
# failure, and no other, is tried again, up to three starts in all, each retry announced on
# standard error with a "wine-run: retrying" line. Any run that printed something, succeeded, or
# took longer keeps its own status, so a test that really fails, fails at once. The number of
# starts reaches the program as VELOMIRE_WINE_STARTS: a test that starts programs itself under
# Wine tries those starts again by the same count (tests/win32/wine_start.h).
set -uo pipefail
: "${WINEDEBUG:=-all}"
: "${WINEDLLOVERRIDES:=mscoree,mshtml=;winemenubuilder.exe=d}"
export WINEDEBUG WINEDLLOVERRIDES

readonly starts=3
export VELOMIRE_WINE_STARTS=$starts
# A program that runs at all takes longer than this under Wine, in milliseconds.
readonly start_failure_ms=1000

out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
child=""
trap 'rm -f "$out" "$err"' EXIT
# Ended from outside (a test's time-out, a script's clean-up): the program goes too.
for signal in HUP INT TERM; do
  trap '[[ -n $child ]] && kill -'"$signal"' "$child" 2>/dev/null; exit '"$((128 + $(kill -l "$signal")))" \
    "$signal"
done

now_ms() { echo $(($(date +%s%N) / 1000000)); }

for ((start = 1; ; ++start)); do
  began=$(now_ms)
  # In the background so that a signal reaches the trap at once; standard input stays the
  # caller's.
  "$@" <&0 >"$out" 2>"$err" &
  child=$!
  wait "$child"
  status=$?
  child=""
  elapsed=$(($(now_ms) - began))
  if ((status == 0 || elapsed >= start_failure_ms || start == starts)) ||
    [[ -s "$out" || -s "$err" ]]; then
    break
  fi
  echo "wine-run: retrying: Wine did not start $2 (exit status $status after ${elapsed} ms," \
    "no output)" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
