#!/usr/bin/env bash
# Fails when a C++ file of the project (tracked by git, or new and not ignored) differs from what clang-format makes of it with the
# committed .clang-format, and names each such file. Changes nothing: `clang-format -i FILE`
# formats one. Usage: scripts/format-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
[[ -n "$format" ]] || { echo "format-check: clang-format is missing" >&2; exit 2; }

unformatted=()
while IFS= read -r -d '' file; do
  "$format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')

if ((${#unformatted[@]} > 0)); then
  printf 'not formatted: %s\n' "${unformatted[@]}"
  echo "format-check: ${#unformatted[@]} file(s) differ from clang-format (clang-format -i FILE)"
  exit 1
fi
echo "format-check: every C++ file is formatted"
