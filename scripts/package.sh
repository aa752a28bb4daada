#!/usr/bin/env bash
# Builds the Debian packages from debian/ with dpkg-buildpackage (unsigned, any account) in a copy
# of the source tree, OUT/velomire/, so that the packages and dpkg's other output land in OUT and
# nothing is written beside the tree. The copy holds the source files as they are now.
# Usage: scripts/package.sh OUT [dpkg-buildpackage options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
shift
rm -rf "$out/velomire" "$out"/velomire*_* "$out"/velomire-window*_*
mkdir "$out/velomire"
# In a git tree its tracked files (a deleted one is passed over) and new ones not ignored;
# otherwise (an exported copy) every file but the builds'.
source_files() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard
  else
    (cd "$root" && find . \( -path ./build -o -path './obj-*' -o -path ./debian/.debhelper \) \
      -prune -o -type f -print0)
  fi
}
source_files | (cd "$root" && tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) |
  tar -xf - -C "$out/velomire"
(cd "$out/velomire" && dpkg-buildpackage -us -uc "$@")
ls "$out"/*.deb
