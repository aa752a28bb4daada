#!/usr/bin/env bash
# cmake/wine-run.sh starts a program again only when Wine failed to start it (a failed status,
# quickly, with no output); every other result passes through after one start.
# Usage: wine_run_test.sh WINE_RUN
set -uo pipefail
wine_run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stand-in for Wine: `fake NAME FAILS STATUS OUTPUT SLEEP` counts its starts in $work/NAME,
# exits with STATUS (printing OUTPUT, after SLEEP seconds) for its first FAILS starts, then
# prints "ran" and exits 0.
cat >"$work/fake" <<'FAKE'
#!/usr/bin/env bash
count=$(($(cat "$WORK/$1" 2>/dev/null || echo 0) + 1))
echo "$count" >"$WORK/$1"
if ((count <= $2)); then
  sleep "$5"
  [[ -n $4 ]] && echo "$4"
  exit "$3"
fi
echo ran
FAKE
chmod +x "$work/fake"
export WORK=$work

failed=0
check() {  # check WHAT NAME FAILS STATUS OUTPUT SLEEP -- WANT_STATUS WANT_STARTS WANT_RETRY_LINES
  local what=$1 name=$2
  local want_status=$8 want_starts=$9 want_retries=${10}
  "$wine_run" "$work/fake" "$name" "$3" "$4" "$5" "$6" >"$work/$name.out" 2>"$work/$name.err"
  local status=$? starts retries
  starts=$(cat "$work/$name")
  retries=$(grep -c '^wine-run: retrying' "$work/$name.err")
  if [[ $status != "$want_status" || $starts != "$want_starts" || $retries != "$want_retries" ]]
  then
    echo "FAILED: $what: status $status, $starts starts, $retries retry lines" \
      "(wanted $want_status, $want_starts, $want_retries)"
    failed=$((failed + 1))
  fi
}

check "silent start failures are retried" twice 2 1 "" 0 -- 0 3 2
check "a start failure every time gives up after three starts" always 9 5 "" 0 -- 5 3 2
check "a failure with output is not retried" speaks 1 1 "Failure" 0 -- 1 1 0
check "a slow silent failure is not retried" slow 1 1 "" 1.2 -- 1 1 0
check "a success runs once" fine 0 0 "" 0 -- 0 1 0

if ((failed > 0)); then exit 1; fi
echo "wine-run: every case passed"
