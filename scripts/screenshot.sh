#!/usr/bin/env bash
# Takes the picture of the setup window for docs/setup-window.md: the Qt window of the Linux
# build, or with --windows the Win32 window of velomire.exe under Wine. Builds nothing: give it a
# build directory that holds the program (and, on Linux, its window library).
# Usage: scripts/screenshot.sh [build-dir] [output.png]
#        scripts/screenshot.sh --windows [--dpi N] [windows-build-dir] [output.png]
# --dpi gives the Wine display N pixels to the inch (96, 120 for 125 %, 144 for 150 %).
# Needs Xvfb, xwininfo (x11-utils) and ImageMagick, and Wine for --windows; with openbox installed
# the Qt picture shows the title bar with the caption and the icon too. Wine draws the Win32
# window's title bar itself.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
windows=false
dpi=96
if [[ ${1:-} == --windows ]]; then
  windows=true
  shift
  if [[ ${1:-} == --dpi ]]; then
    dpi=$2
    shift 2
  fi
fi
if $windows; then
  build=$(cd "${1:-$root/build/windows}" && pwd)
  output=${2:-$root/docs/setup-window-win32.png}
  program=$build/app/velomire.exe
else
  build=$(cd "${1:-$root/build/default}" && pwd)
  output=${2:-$root/docs/setup-window.png}
  program=$build/app/velomire
fi
# The window's caption names the version the build was made with.
version=$(sed -n 's/^#define VELOMIRE_VERSION "\(.*\)"$/\1/p' "$build/version/velomire_version.h")
caption="Velomire v$version"

for tool in Xvfb xwininfo xprop import convert; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing" >&2; exit 1; }
done
[[ -f "$program" ]] || { echo "screenshot: no $program" >&2; exit 1; }

# shellcheck source=scripts/x-display.sh
source "$root/scripts/x-display.sh"
# Wine's own processes of the prefix go with the rest.
on_cleanup() {
  if $windows; then WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; fi
}

# A settings file of a set-up program, with the bulletin switched off.
settings_file() {
  printf '%s\r\n' '[UserInfo]' 'FirstRun= 0' 'DatFile=c:\tarquel\tarquel.dat' '[Files Setup]' \
    'Hello=-1' 'HelloScreen=c:\tarquel\screen\hello1' 'Bulletin=0' \
    'BulletinScreen=c:\tarquel\blt\bday' > "$1"
}

start_display

if $windows; then
  # A Wine prefix of its own, where Wine draws the frames of its windows itself, as Windows does;
  # the program's copy at C:\VELOMIRE with its settings beside it.
  export WINEPREFIX=$work/prefix
  wine=("$root/cmake/wine-run.sh" wine)
  "${wine[@]}" wineboot --init >/dev/null 2>&1
  "${wine[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "${wine[@]}" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1
  wineserver -w
  # Wine's own fonts (fonts-wine: Marlett for the title bar's buttons, MS Sans Serif, Tahoma), in
  # the prefix's Fonts folder, where this Wine looks for them.
  ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  mkdir -p "$WINEPREFIX/drive_c/VELOMIRE"
  cp "$program" "$WINEPREFIX/drive_c/VELOMIRE/"
  settings_file "$WINEPREFIX/drive_c/VELOMIRE/velomir.INI"
  "${wine[@]}" 'C:\VELOMIRE\velomire.exe' &
  pids+=($!)
else
  # A copy of its own, with the settings file beside it.
  cp "$program" "$build/app/"libvelomire_window.* "$work/"
  settings_file "$work/velomir.INI"
fi

if ! $windows && command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
fi

if ! $windows; then
  QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$work/velomire" &
  pids+=($!)
fi
geometry=""
for _ in $(seq 300); do
  if info=$(xwininfo -name "$caption" 2>/dev/null) && grep -q "IsViewable" <<<"$info"; then
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    w=$(awk '/Width:/ {print $2}' <<<"$info")
    h=$(awk '/Height:/ {print $2}' <<<"$info")
    # The window manager's frame around it: left, right, top, bottom.
    # (None without a window manager: read then meets the end of its input.)
    read -r left right top bottom < <(xprop -name "$caption" _NET_FRAME_EXTENTS 2>/dev/null |
      sed -n 's/.*= *//p' | tr -d ',') || true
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
