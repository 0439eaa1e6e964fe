#!/usr/bin/env bash
# Checks the Windows zip that ./run windows packs: it holds the two programs
# and the read-me, the programs carry no symbols or debug sections, and the
# read-me is tools/windows/README.txt with Windows line ends.
#   tools/windows/check-zip.sh build/windows/bootwell-2.4.0530-windows-x64.zip
set -euo pipefail
zip=$(realpath "$1")
readme=$(realpath "$(dirname "$0")/README.txt")
fail() { echo "check-zip: $*" >&2; exit 1; }

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
listed=$(cd "$unpacked" && ls | sort | tr '\n' ' ')
[ "$listed" = "README.txt bootwell.com bootwell.exe " ] || fail "the zip holds $listed"

for program in bootwell.com bootwell.exe; do
    headers=$(x86_64-w64-mingw32-objdump -h "$unpacked/$program")
    ! grep -q '\.debug' <<<"$headers" || fail "$program carries debug sections"
    x86_64-w64-mingw32-objdump -t "$unpacked/$program" | grep -q '^no symbols$' || fail "$program carries symbols"
done

# Every line ends with CR LF, and without the CRs it is the committed text.
lines=$(wc -l <"$unpacked/README.txt")
crlf=$(grep -c $'\r$' "$unpacked/README.txt" || true)
[ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "README.txt: $crlf of $lines lines end with CR LF"
tr -d '\r' <"$unpacked/README.txt" | cmp -s - "$readme" || fail "README.txt is not tools/windows/README.txt"

echo "check-zip: $(basename "$zip"): two stripped programs and a read-me with CR LF line ends"
