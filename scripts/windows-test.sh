#!/usr/bin/env bash
# Tests the Windows build under Wine: its unit tests and the profile cross-check through CTest,
# then "velomire.exe /W" on demo BBSes, compared byte for byte with what the Linux build writes
# from the same files on the same date, then the setup window driven from a test program, at 96 DPI
# and again at 120 and 144.
# Exits non-zero on any failure or difference.
#
# Usage: scripts/windows-test.sh [WINDOWS_BUILD [LINUX_BUILD]]
# (defaults build/windows and build/default; the Linux build provides velomire and velomire_demo)
# The window needs an X display: without DISPLAY the script runs itself on a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
windows_build=$(realpath "${1:-build/windows}")
linux_build=$(realpath "${2:-build/default}")

work=$(mktemp -d "${TMPDIR:-/tmp}/velomire-wine.XXXXXX")
export WINEPREFIX=$work/prefix
# Wine as the tests run it: quiet and headless.
wine=(cmake/wine-run.sh wine)
# Runs a command at noon of the date given first, with libfaketime preloaded directly: the faketime
# wrapper keeps a semaphore named by process id, which a run killed earlier can leave behind. Only
# the calendar is faked: the Wine server keeps the real monotonic clock, and with a faked one the
# message waits of a window never end.
faketime_library=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n 1)
at_date() {
  local date=$1
  shift
  LD_PRELOAD=$faketime_library FAKETIME="@$date 12:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@"
}
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "Creating a Wine prefix in $WINEPREFIX"
"${wine[@]}" wineboot --init >/dev/null 2>&1
wineserver -w
# One server for every program of this run instead of one started per program, and Wine's own
# services started now, on the real clock: started under faketime they take many seconds.
wineserver -p30
"${wine[@]}" cmd /c exit

ctest --preset windows

# Wine's drive C: is $WINEPREFIX/drive_c, the directory the demo tool lays out as drive C: with
# its BBS under C:\TARQUEL, and velomir.INI maps C: to the same directory for the Linux build.
# Both programs therefore read "C:\TARQUEL\TARQUEL.DAT" and write "C:\TARQUEL\SCREEN\HELLO1".
drive_c=$WINEPREFIX/drive_c
bbs=$drive_c/TARQUEL
failures=0

# Lays out the demo BBS as it is on `date`, then applies the scenario's change to it.
lay_out() {
  local date=$1 change=$2
  rm -rf "$bbs" "$work/pristine" "$WINEPREFIX/velomir.INI"
  at_date "$date" "$linux_build/demo/velomire_demo" "$WINEPREFIX" >/dev/null
  (cd "$bbs" && eval "$change")
  cp -a "$bbs" "$work/pristine"
  cp "$WINEPREFIX/velomir.INI" "$work/pristine.INI"
}

# Runs one build's "/W" on the laid-out BBS, sets run_status to its exit status and moves the BBS
# tree, with whatever the run wrote, to $work/$name; then lays the tree out afresh.
run_build() {
  local name=$1 date=$2 settings=$WINEPREFIX/velomir.INI
  run_status=0
  if [[ $name == linux ]]; then
    cp "$linux_build/app/velomire" "$WINEPREFIX/velomire"
    at_date "$date" "$WINEPREFIX/velomire" /W 2>"$work/$name.err" || run_status=$?
  else
    # In the root of drive C:, so that its settings are C:\velomir.INI.
    cp "$windows_build/app/velomire.exe" "$drive_c/velomire.exe"
    cp "$WINEPREFIX/velomir.INI" "$drive_c/velomir.INI"
    settings=$drive_c/velomir.INI
    at_date "$date" "${wine[@]}" 'C:\velomire.exe' /W 2>"$work/$name.err" || run_status=$?
  fi
  cmp -s "$work/pristine.INI" "$settings" || fail "$name: the unattended run changed velomir.INI"
  rm -f "$drive_c/velomire.exe" "$drive_c/velomir.INI"
  rm -rf "${work:?}/$name"
  mv "$bbs" "$work/$name"
  cp -a "$work/pristine" "$bbs"
}

fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# One comparison: the BBS of `date` with `change` applied, both builds run, both trees compared.
# `expect` is "written" (the bulletin then names the date in its header) or "failed".
compare() {
  local what=$1 date=$2 change=$3 expect=$4
  echo "== $what ($date)"
  lay_out "$date" "$change"
  local linux_status windows_status
  run_build linux "$date"
  linux_status=$run_status
  run_build windows "$date"
  windows_status=$run_status
  [[ $linux_status == "$windows_status" ]] ||
    fail "$what: exit status $linux_status on Linux, $windows_status on Windows"
  if [[ $expect == written ]]; then
    [[ $windows_status == 0 ]] || fail "$what: the Windows run failed: $(cat "$work/windows.err")"
    local header
    header="($(LC_ALL=C date -d "$date" +%b-%d-%y))"
    for build in linux windows; do
      grep -qF "$header" "$work/$build/BLT/BDAY" ||
        fail "$what: the $build bulletin does not name $header (is the date faked?)"
    done
  else
    [[ $windows_status != 0 ]] || fail "$what: the Windows run did not fail"
  fi
  if ! diff -rq "$work/linux" "$work/windows"; then
    fail "$what: the screens differ"
    for file in $(cd "$work/linux" && find . -type f); do
      cmp -s "$work/linux/$file" "$work/windows/$file" ||
        diff <(od -c "$work/linux/$file") <(od -c "$work/windows/$file") | head -20 || true
    done
  fi
}

compare "a week across the new year" 2024-12-28 ":" written
compare "a week over 29 February of a leap year" 2024-02-25 ":" written
compare "the same week of a common year" 2023-02-25 ":" written
compare "8-bit names and blanks after the BBS name" 2025-06-10 \
  "LC_ALL=C sed -i 's/Demo BBS/D\xe9mo BBS   /' TARQUEL.DAT &&
   LC_ALL=C sed -i 's/ALICE ARCHER/ALICE \xc5RCHER/' USERS.DAT" written
compare "no birthdays this week" 2025-06-10 ": >USERS.DAT" written
compare "the HELLO screen switched off" 2025-06-10 \
  "sed -i 's/^Hello=-1/Hello= 0/' ../../velomir.INI" written
compare "a missing bulletin directory" 2025-06-10 "rm -r BLT" failed

# velomire.exe under the ANSI code page 932 (Japanese), whose double-byte characters may end in
# the byte of "\": Wine takes the code page from the locale, which is built for this run (Debian
# installs no Japanese locale by default).
echo "== code page 932"
mkdir -p "$work/locale"
localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" >/dev/null 2>&1 ||
  fail "could not build the ja_JP.UTF-8 locale (package locales)"
for program in scheduled_run_test windows_paths_test; do
  LOCPATH=$work/locale LC_ALL=ja_JP.UTF-8 "${wine[@]}" "$windows_build/tests/win32/$program.exe" \
    --gtest_filter='*CodePage932*:*DoubleByte*' >"$work/cp932.txt" 2>&1 ||
    fail "code page 932, $program: $(tail -n 20 "$work/cp932.txt")"
  grep -q '^\[  PASSED  \] 1 test' "$work/cp932.txt" ||
    fail "code page 932, $program: the test did not run: $(cat "$work/cp932.txt")"
done

# The command line of velomire.exe and the record each "/W" run leaves in C:\velomire.log, beside
# its settings: what a scheduled task that failed has to show for it.
check_switches_and_log() {
  echo "== the command line and velomire.log"
  lay_out 2025-06-10 ":"
  cp "$windows_build/app/velomire.exe" "$drive_c/velomire.exe"
  cp "$WINEPREFIX/velomir.INI" "$drive_c/velomir.INI"
  local log=$drive_c/velomire.log out status
  rm -f "$log"
  out=$("${wine[@]}" 'C:\velomire.exe' --version 2>&1 | tr -d '\r')
  [[ $out == "velomire 0.1" ]] || fail "--version printed '$out'"
  out=$("${wine[@]}" 'C:\velomire.exe' --help 2>&1 | tr -d '\r')
  grep -qF 'Settings file: C:\velomir.INI' <<<"$out" || fail "--help: $out"
  status=0
  "${wine[@]}" 'C:\velomire.exe' --bogus 2>"$work/bogus.err" || status=$?
  [[ $status == 5 ]] || fail "an unknown argument gave exit status $status"
  grep -q 'unknown argument "--bogus"' "$work/bogus.err" || fail "--bogus: $(cat "$work/bogus.err")"
  # start /wait hands on the exit status; its line stays in the log whatever the console shows.
  out=$("${wine[@]}" cmd /v:on /c 'start /wait C:\velomire.exe --bogus & echo status=!ERRORLEVEL!' |
    tr -d '\r') || true
  grep -qx 'status=5' <<<"$out" || fail "start /wait did not give the exit status: $out"
  [[ ! -e $log ]] || fail "a run without /W wrote velomire.log"

  at_date 2025-06-10 "${wine[@]}" 'C:\velomire.exe' /W 2>/dev/null || fail "/W failed"
  grep -qE '^2025-06-10 12:00:[0-9]{2} wrote 4 screens, [0-9]+ birthdays'$'\r''$' "$log" ||
    fail "the record of a run that wrote: $(cat -A "$log")"
  rm -r "$bbs/BLT"
  status=0
  at_date 2025-06-10 "${wine[@]}" 'C:\velomire.exe' /W 2>/dev/null || status=$?
  [[ $status == 1 ]] || fail "/W without its bulletin folder gave exit status $status"
  [[ $(wc -l <"$log") == 2 ]] || fail "velomire.log does not hold two lines: $(cat -A "$log")"
  tail -n 1 "$log" | grep -qF 'C:\TARQUEL\BLT\BDAY' || fail "the failed run's record: $(tail -n 1 "$log")"

  # A full log drops its oldest lines: it stays within 64 KiB and ends with the newest record.
  for ((i = 0; i < 2000; i++)); do printf 'old record %04d of forty bytes or so\r\n' "$i"; done >"$log"
  at_date 2025-06-10 "${wine[@]}" 'C:\velomire.exe' /W 2>/dev/null || true
  (($(stat -c %s "$log") <= 65536)) || fail "velomire.log grew to $(stat -c %s "$log") bytes"
  grep -q 'old record 0000 ' "$log" && fail "the oldest record was kept"
  grep -q 'old record 1999 ' "$log" || fail "the newest old record was dropped"
  tail -n 1 "$log" | grep -qF 'C:\TARQUEL\BLT\BDAY' || fail "the new record is not last"
  rm -f "$drive_c/velomire.exe" "$drive_c/velomir.INI" "$log"
}
check_switches_and_log

# A screen folder the account may not write (the Program Files case): the run fails at once with
# Windows' own reason, not after a wait for a lock that would blame another run. As root the
# folder is made immutable, which root may not write either. (Wine words the reason "Access
# denied.", Windows "Access is denied.")
check_folder_without_write_access() {
  echo "== a screen folder without write access"
  lay_out 2025-06-10 ":"
  cp "$windows_build/app/velomire.exe" "$drive_c/velomire.exe"
  cp "$WINEPREFIX/velomir.INI" "$drive_c/velomir.INI"
  local folder=$bbs/SCREEN status=0
  if ((EUID == 0)); then chattr +i "$folder"; else chmod a-w "$folder"; fi
  at_date 2025-06-10 "${wine[@]}" 'C:\velomire.exe' /W 2>"$work/denied.err" || status=$?
  if ((EUID == 0)); then chattr -i "$folder"; else chmod u+w "$folder"; fi
  [[ $status == 1 ]] || fail "a folder without write access gave exit status $status"
  grep -qE 'Access (is )?denied' "$work/denied.err" ||
    fail "a folder without write access: $(cat "$work/denied.err")"
  rm -f "$drive_c/velomire.exe" "$drive_c/velomir.INI"
}
check_folder_without_write_access

# The setup window: a test program starts velomire.exe from C:\VELOWIN on the demo BBS and drives
# its window; the Test button's screens must be the Linux build's of the same day.
window_date=2025-06-10
echo "== the setup window ($window_date)"
lay_out "$window_date" ":"
run_build linux "$window_date"
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
at_date "$window_date" env VELOMIRE_PROGRAM="$(windows_path "$windows_build/app/velomire.exe")" \
  VELOMIRE_EXPECTED="$(windows_path "$work/linux")" \
  "${wine[@]}" "$windows_build/tests/win32/setup_window_driver_test.exe" ||
  fail "the setup window under Wine"

# The window on displays scaled to 125 % and 150 %: Wine's LogPixels is the display's DPI, which
# the window lays itself out for; its places, whole texts, focus cues and about box again.
for dpi in 120 144; do
  echo "== the setup window at $dpi DPI"
  "${wine[@]}" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  # Wine reads the DPI once, when its server and services start: they start again, on the real
  # clock.
  wineserver -k
  wineserver -w
  wineserver -p30
  "${wine[@]}" cmd /c exit
  at_date "$window_date" env VELOMIRE_PROGRAM="$(windows_path "$windows_build/app/velomire.exe")" \
    VELOMIRE_DPI="$dpi" "${wine[@]}" "$windows_build/tests/win32/setup_window_driver_test.exe" \
    --gtest_filter='*TwipsTable*:*WholeText*:*AnotherScale*:*Focused*:*About*' ||
    fail "the setup window under Wine at $dpi DPI"
done

if ((failures > 0)); then
  echo "$failures Windows end-to-end check(s) failed"
  exit 1
fi
echo "Windows end-to-end: the screens of velomire.exe under Wine match the Linux build's," \
  "and its setup window works as the driver expects"
