#!/usr/bin/env bash
# Static analysis of the project's own sources with clang-tidy (checks in .clang-tidy) and
# cppcheck, both on the compile commands of a build (default: build/default). Fails on any
# warning of either. Usage: scripts/lint.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/default}
[[ -f "$build/compile_commands.json" ]] || { echo "no $build/compile_commands.json; build first" >&2; exit 2; }
jobs=$(nproc)

# The project's sources only: not the build tree's generated files, not third-party code.
sources="^$root/(app|bench|demo|fuzz|platform|screens|settings|tests|windows)/"

status=0
echo "clang-tidy ($build)"
run-clang-tidy-14 -quiet -p "$build" -j "$jobs" "$sources" >"$build/clang-tidy.log" 2>&1 || status=1
# run-clang-tidy reports success when a file fails to parse, so look for diagnostics as well.
if grep -qE '(warning|error):' "$build/clang-tidy.log"; then status=1; fi
if [[ $status -ne 0 ]]; then
  grep -E -A3 '(warning|error):' "$build/clang-tidy.log" | grep -v '^--$' || cat "$build/clang-tidy.log"
fi

echo "cppcheck ($build)"
# cppcheck reads the same compile commands; it checks the project's files and not the headers
# of the system, Qt or GoogleTest, which it knows from its library files. Its hint to replace any
# raw loop by an algorithm is taste, not a fault. It cannot see through GoogleTest's TEST_P, so
# the members of a test's table of cases look unused to it, nor does it know the types of Qt's
# accessors, so returning centralWidget() looks to it like returning an integer. It takes the
# palette's `slot < 0 ? kNone : entries_[slot]`, two lvalues of one type, for a temporary.
cppcheck_build=$build/cppcheck
mkdir -p "$cppcheck_build"
cppcheck --project="$build/compile_commands.json" --cppcheck-build-dir="$cppcheck_build" \
  -j "$jobs" --quiet --error-exitcode=1 --inline-suppr \
  --enable=warning,performance,portability,style --std=c++20 \
  --library=googletest --library=qt --library=posix \
  --suppress=missingIncludeSystem --suppress=unmatchedSuppression --suppress=useStlAlgorithm \
  --suppress='unusedStructMember:tests/*' \
  --suppress='CastIntegerToAddressAtReturn:app/window/*' \
  --suppress='returnTempReference:screens/screen_writer.cpp' \
  --suppress='*:*/usr/include/*' --suppress="*:$root/build/*" \
  -i "$root/build" --template='{file}:{line}: {severity} ({id}): {message}' || status=1

exit "$status"
