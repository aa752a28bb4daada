#!/usr/bin/env bash
# Takes the picture of the setup window for docs/setup-window.md. Builds nothing: give it a
# build directory that holds the program and its window library.
# Usage: scripts/screenshot.sh [build-dir] [output.png]
# Needs Xvfb, xwininfo (x11-utils) and ImageMagick; with openbox installed the picture shows the
# title bar with the caption and the icon too.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
output=${2:-$root/docs/setup-window.png}
caption="Velomire v0.1"

for tool in Xvfb xwininfo xprop import convert; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing" >&2; exit 1; }
done
[[ -x "$build/app/velomire" ]] || { echo "screenshot: no program in $build/app" >&2; exit 1; }

# shellcheck source=scripts/x-display.sh
source "$root/scripts/x-display.sh"

# A copy of its own, with a settings file of a set-up program beside it.
cp "$build/app/velomire" "$build/app/"libvelomire_window.* "$work/"
printf '%s\r\n' '[UserInfo]' 'FirstRun= 0' 'DatFile=c:\tarquel\tarquel.dat' '[Files Setup]' \
  'Hello=-1' 'HelloScreen=c:\tarquel\screen\hello1' 'Bulletin=0' \
  'BulletinScreen=c:\tarquel\blt\bday' > "$work/velomir.INI"

start_display

if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
fi

QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$work/velomire" &
pids+=($!)
geometry=""
for _ in $(seq 100); do
  if info=$(xwininfo -name "$caption" 2>/dev/null) && grep -q "IsViewable" <<<"$info"; then
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    w=$(awk '/Width:/ {print $2}' <<<"$info")
    h=$(awk '/Height:/ {print $2}' <<<"$info")
    # The window manager's frame around it: left, right, top, bottom.
    read -r left right top bottom < <(xprop -name "$caption" _NET_FRAME_EXTENTS 2>/dev/null |
      sed -n 's/.*= *//p' | tr -d ',' || true)
    geometry="$((w + ${left:-0} + ${right:-0}))x$((h + ${top:-0} + ${bottom:-0}))"
    geometry+="+$((x - ${left:-0}))+$((y - ${top:-0}))"
    break
  fi
  sleep 0.1
done
[[ -n "$geometry" ]] || { echo "screenshot: the window did not appear" >&2; exit 1; }
# Let the window finish drawing before the picture is taken.
sleep 1

import -window root "$work/screen.png"
convert "$work/screen.png" -crop "$geometry" +repage "$output"
echo "screenshot: $output ($geometry)"
