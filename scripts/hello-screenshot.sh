#!/usr/bin/env bash
# Takes the picture of the colour HELLO screen as a caller sees it, for the README: the demo BBS
# at a fixed date, "velomire /W" run on it, and its HELLO1c shown in an 80x25 xterm under Xvfb.
# Builds nothing: give it a build directory holding the program and the demo tool.
# Usage: scripts/hello-screenshot.sh [build-dir] [output.png]
# Needs Xvfb, xterm, xwininfo (x11-utils), ImageMagick and libfaketime.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
output=${2:-$root/docs/hello-screen.png}
date=2025-06-10
title="HELLO1c"

for tool in Xvfb xterm xwininfo import; do
  command -v "$tool" >/dev/null || { echo "hello-screenshot: $tool is missing" >&2; exit 1; }
done
faketime_library=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n 1)

# shellcheck source=scripts/x-display.sh
source "$root/scripts/x-display.sh"

# The demo BBS and its screens, both at noon of the same day.
at_date() { LD_PRELOAD=$faketime_library FAKETIME="@$date 12:00:00" "$@"; }
at_date "$build/demo/velomire_demo" "$work/bbs" >/dev/null
cp "$build/app/velomire" "$work/bbs/velomire"
at_date "$work/bbs/velomire" /W
screen=$work/bbs/drive_c/TARQUEL/SCREEN/HELLO1c

start_display

# The screen as a terminal shows it, the colours as the BBS sends them, without a cursor.
xterm -T "$title" -geometry 80x25 -bg black -fg grey -fa "DejaVu Sans Mono" -fs 12 \
  -e sh -c "printf '\033[?25l'; tr -d '\r' <'$screen'; printf '\033[0m'; sleep 60" &
pids+=($!)
window=""
for _ in $(seq 100); do
  window=$(xwininfo -name "$title" 2>/dev/null | awk '/Window id:/ {print $4}') && [[ -n $window ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || { echo "hello-screenshot: the terminal did not appear" >&2; exit 1; }
# Let the terminal finish drawing before the picture is taken.
sleep 1
import -window "$window" "$output"
echo "hello-screenshot: $output"
