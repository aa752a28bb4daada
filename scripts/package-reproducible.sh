#!/usr/bin/env bash
# Builds the Debian packages a second time, from another copy of the tree in another folder (a
# longer path), later and under another umask, and compares each .deb with the first build's byte
# for byte (after `make package`). The second build skips the tests (nocheck): what is packaged
# must not depend on them either. On a difference, diffoscope shows it when installed.
# Usage: scripts/package-reproducible.sh PACKAGE_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
first=$(realpath "${1:-build/package}")
second=$(mktemp -d /tmp/velomire-reproducible-second-build-XXXXXX)

(umask 077 && DEB_BUILD_OPTIONS=nocheck "$root/scripts/package.sh" "$second/out" >"$second/log" 2>&1) ||
  { tail -n 40 "$second/log"; exit 1; }

status=0
for deb in "$first"/*.deb; do
  name=${deb##*/}
  if ! cmp -s "$deb" "$second/out/$name"; then
    echo "package-reproducible: $name differs between $first and $second/out" >&2
    if command -v diffoscope >/dev/null; then diffoscope "$deb" "$second/out/$name" || true; fi
    status=1
  fi
done
if [[ $status -ne 0 ]]; then
  echo "package-reproducible: the second build is kept in $second" >&2
  exit 1
fi
rm -rf "$second"
echo "package-reproducible: $(cd "$first" && echo *.deb) identical"
