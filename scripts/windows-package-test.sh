#!/usr/bin/env bash
# What the Windows zip holds (after `make windows-package`): the program, README.txt, the licence,
# the licences of the runtime libraries linked into the program and the sample settings file at
# its top, the text files with CR LF line ends, and the program's
# version resource with the version and the copyright line of LICENSE.
# Usage: scripts/windows-package-test.sh BUILD_DIR
set -euo pipefail
build=${1:-build/windows}
zip=$(echo "$build"/velomire-*-windows.zip)
version=${zip##*/velomire-}
version=${version%-windows.zip}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "windows-package-test: $*" >&2
  exit 1
}

unzip -q "$zip" -d "$work"
listed=$(cd "$work" && find . -type f | sort | tr '\n' ' ')
[[ "$listed" == "./LICENSE.txt ./README.txt ./RUNTIME-LICENSES.txt ./velomir-sample.INI ./velomire.exe " ]] ||
  fail "$zip holds: $listed"
for text in README.txt LICENSE.txt RUNTIME-LICENSES.txt velomir-sample.INI; do
  lines=$(wc -l <"$work/$text")
  crlf=$(grep -c $'\r$' "$work/$text")
  [[ $lines -gt 0 && $lines -eq $crlf ]] || fail "$text: $crlf of $lines lines end in CR LF"
done

# The version resource's texts are UTF-16, each value right after its key.
resource=$(strings -el -n 3 "$work/velomire.exe")
copyright=$(grep -m1 "^Copyright " "$(dirname "$0")/../LICENSE")
for pair in "FileVersion=$version" "ProductVersion=$version" "LegalCopyright=$copyright"; do
  key=${pair%%=*}
  expected=${pair#*=}
  value=$(grep -xF -A1 "$key" <<<"$resource" | sed -n 2p)
  [[ "$value" == "$expected" ]] || fail "velomire.exe: $key is \"$value\", not \"$expected\""
done
# ASLR with 64-bit addresses and no execution of data, as the linker marked the program.
characteristics=$(x86_64-w64-mingw32-objdump -p "$work/velomire.exe" | sed -n '/^DllCharacteristics/,/^[A-Z]/p')
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
  grep -q "$flag" <<<"$characteristics" || fail "velomire.exe is not marked $flag"
done
# The program is stripped: the stack protector's checks show in the objects linked into it.
grep -q " U __stack_chk_fail$" < <(x86_64-w64-mingw32-nm "$build/libvelomire_app.a" 2>/dev/null) ||
  fail "velomire.exe is built without the stack protector"
echo "windows-package-test: $zip holds $listed"
