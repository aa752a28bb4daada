#!/usr/bin/env bash
# Writes cp1252_iconv_table.h, the characters glibc's iconv gives the 256 bytes of code page 1252,
# the table the code-page test checks the program against. Run from the source root:
#   tests/platform/make_cp1252_table.sh > tests/platform/cp1252_iconv_table.h
set -euo pipefail

cat <<'HEADER'
// The characters of the 256 bytes of code page 1252 as glibc's iconv gives them, 0xFFFF where it
// refuses the byte. Made by tests/platform/make_cp1252_table.sh, not by hand; do not edit.
#pragma once

namespace velomire::test {

inline constexpr char16_t kIconvUndefined = 0xFFFF;

inline constexpr char16_t kIconvCp1252[256] = {
HEADER
for row in $(seq 0 8 255); do
  line="   "
  for byte in $(seq "$row" $((row + 7))); do
    unit=$(printf "\\$(printf %03o "$byte")" | iconv -f CP1252 -t UTF-16BE 2>/dev/null |
      od -An -tx1 | tr -d ' \n' | tr a-f A-F) || true
    line+=" 0x${unit:-FFFF},"
  done
  printf '%s  // 0x%02X\n' "$line" "$row"
done
cat <<'FOOTER'
};

}  // namespace velomire::test
FOOTER
