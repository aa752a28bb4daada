#!/usr/bin/env bash
# Static analysis of the project's own sources with clang-tidy (checks in .clang-tidy) and
# cppcheck, both on the compile commands of the Linux build and of the MinGW-w64 Windows build, so
# that the Windows-only sources and the `_WIN32` branches are checked as well. Fails on any
# warning of either. Usage: scripts/lint.sh [LINUX_BUILD [WINDOWS_BUILD]]
# (defaults build/default and build/windows; both must have been configured)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build/default}
windows_build=${2:-build/windows}
for build in "$linux_build" "$windows_build"; do
  [[ -f "$build/compile_commands.json" ]] ||
    { echo "no $build/compile_commands.json; configure that build first" >&2; exit 2; }
done
jobs=${LINT_JOBS:-$(nproc)}

# The project's sources only: not the build tree's generated files, not third-party code.
sources="^$root/(app|bench|demo|fuzz|platform|program|screens|settings|tests|views)/.*\.cpp$"

# clang-tidy reads the Windows build's commands as clang for the MinGW-w64 target. It finds the
# MinGW headers itself, but not GCC's C++ library of the cross compiler: those directories come
# from the compiler, without GCC's own built-in headers, which clang replaces with its own.
mingw_cxx=x86_64-w64-mingw32-g++-posix
windows_tidy_args=(-extra-arg=--target=x86_64-w64-mingw32)
while read -r directory; do
  windows_tidy_args+=("-extra-arg=-isystem$directory")
done < <(echo | "$mingw_cxx" -xc++ -E -v - 2>&1 |
  sed -n '/#include <...> search starts here/,/End of search/s/^ //p' | grep '/include/c++')

# cppcheck checks the project's files and not the headers of the system, Qt, GoogleTest or the
# MinGW-w64 runtime, which it knows from its library files. Its hint to replace any raw loop by an
# algorithm is taste, not a fault. It cannot see through GoogleTest's TEST_P, so the members of a
# test's table of cases look unused to it, nor does it know the types of Qt's accessors, so
# returning centralWidget() looks to it like returning an integer. It takes the palette's
# `slot < 0 ? kNone : entries_[slot]`, two lvalues of one type, for a temporary. (Findings of one
# line are suppressed where they stand, with their reason.)
cppcheck_args=(
  --quiet --error-exitcode=1 --inline-suppr -j "$jobs"
  --enable=warning,performance,portability,style --std=c++20
  --library=googletest --suppress=missingIncludeSystem --suppress=unmatchedSuppression
  --suppress=useStlAlgorithm --suppress='unusedStructMember:tests/*'
  --suppress='CastIntegerToAddressAtReturn:*views/qt/*'
  --suppress='returnTempReference:screens/screen_writer.cpp'
  --suppress='*:*/usr/include/*' --suppress="*:$root/build/*" -i "$root/build"
  --template='{file}:{line}: {severity} ({id}): {message}'
)
# The Windows build compiles GoogleTest from /usr/src: not the project's code.
windows_cppcheck_args=(--platform=win64 -D_WIN32 --library=windows
  --suppress='*:/usr/src/*' -i /usr/src)

status=0

# tidy BUILD [EXTRA...]: clang-tidy over the project's files in BUILD's compile commands.
tidy() {
  local build=$1
  shift
  echo "clang-tidy ($build)"
  local log=$build/clang-tidy.log failed=0
  run-clang-tidy-14 -quiet -p "$build" -j "$jobs" "$@" "$sources" >"$log" 2>&1 || failed=1
  # run-clang-tidy reports success when a file fails to parse, so look for diagnostics as well.
  if grep -qE '(warning|error):' "$log"; then failed=1; fi
  if ((failed)); then
    grep -E -A3 '(warning|error):' "$log" | grep -v '^--$' || cat "$log"
    status=1
  fi
}

# check BUILD [EXTRA...]: cppcheck over BUILD's compile commands.
check() {
  local build=$1
  shift
  echo "cppcheck ($build)"
  mkdir -p "$build/cppcheck"
  cppcheck --project="$build/compile_commands.json" --cppcheck-build-dir="$build/cppcheck" \
    "${cppcheck_args[@]}" "$@" || status=1
}

tidy "$linux_build"
tidy "$windows_build" "${windows_tidy_args[@]}"
check "$linux_build" --library=qt --library=posix
check "$windows_build" "${windows_cppcheck_args[@]}"
exit "$status"
