#!/usr/bin/env bash
# Installs what the Windows build and its tests need on top of the usual packages: the MinGW-w64
# cross compiler (posix threads), GoogleTest's sources, ImageMagick for the icon, Wine with its
# own fonts (fonts-wine: without them Wine draws "MS Sans Serif" and the title bar's glyphs with
# other fonts, and the pictures show wrong symbols), and the locale sources the code page 932 test
# builds its Japanese locale from.
set -euo pipefail
cd "$(dirname "$0")/.."
exec ./scripts/setup.sh g++-mingw-w64-x86-64-posix googletest imagemagick wine wine64 fonts-wine \
  locales
