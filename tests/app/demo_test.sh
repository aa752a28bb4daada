#!/usr/bin/env bash
# The demo as `make demo` lays it out: its program writes the screens, and its window library is
# there beside it (a Qt platform that does not exist then stops the window at once, with the
# line a display-less start gives, rather than "cannot load the setup window").
# Usage: demo_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1 build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$source_dir/scripts/demo.sh" "$build_dir" "$work/demo-bbs" >"$work/demo.out" 2>&1; then
  echo "FAILED: the demo did not run"; cat "$work/demo.out"; exit 1
fi
grep -q "HELLO screen, colour" "$work/demo.out" || { echo "FAILED: no screens shown"; exit 1; }
cd "$work/demo-bbs"
QT_QPA_PLATFORM=velomire-no-such-platform ./velomire 2>"$work/window.err"
status=$?
if [[ $status != 4 ]] || ! grep -q "needs a display" "$work/window.err"; then
  echo "FAILED: the demo's window: exit status $status: $(cat "$work/window.err")"
  exit 1
fi
echo "the demo's program and window library run from the demo folder"
