#!/usr/bin/env bash
# Checks the Windows zip that ./run windows packs: it holds the two programs,
# libidn2's DLL, the read-me and licences\, which holds the licence notices
# that tools/windows/licences.list names (of everything compiled, linked or
# shipped), each with its text, and nothing else; the programs and the DLL
# carry no symbols or debug sections and import nothing but system DLLs (the
# programs also libidn2-0.dll); the read-me is tools/windows/README.txt with
# Windows line ends.
#   tools/windows/check-zip.sh build/windows/bootwell-2.4.0530-windows-x64.zip
set -euo pipefail
zip=$(realpath "$1")
readme=$(realpath "$(dirname "$0")/README.txt")
licence_list=$(realpath "$(dirname "$0")/licences.list")
fail() { echo "check-zip: $*" >&2; exit 1; }

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
listed=$(cd "$unpacked" && ls | sort | tr '\n' ' ')
[ "$listed" = "README.txt bootwell.com bootwell.exe libidn2-0.dll licences " ] || fail "the zip holds $listed"
listed_licences=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$licence_list" | awk '{print $1}' | sort)
packed_licences=$(cd "$unpacked/licences" && find . -type f | sed 's|^\./||' | sort)
missing=$(comm -23 <(echo "$listed_licences") <(echo "$packed_licences") | tr '\n' ' ')
[ -z "$missing" ] || fail "licences/ lacks what licences.list names: $missing"
unlisted=$(comm -13 <(echo "$listed_licences") <(echo "$packed_licences") | tr '\n' ' ')
[ -z "$unlisted" ] || fail "licences/ holds what licences.list does not name: $unlisted"
for licence in $listed_licences; do
    [ -s "$unpacked/licences/$licence" ] || fail "licences/$licence is empty"
done

# DLLs that every Windows has, in lower case.
system_dlls=(advapi32.dll bcrypt.dll comctl32.dll crypt32.dll dnsapi.dll gdi32.dll iphlpapi.dll kernel32.dll
             msvcrt.dll normaliz.dll ntdll.dll ole32.dll oleaut32.dll secur32.dll shell32.dll shlwapi.dll
             user32.dll userenv.dll ws2_32.dll)
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'; }
for binary in bootwell.com bootwell.exe libidn2-0.dll; do
    headers=$(x86_64-w64-mingw32-objdump -h "$unpacked/$binary")
    ! grep -q '\.debug' <<<"$headers" || fail "$binary carries debug sections"
    for dll in $(imports "$unpacked/$binary"); do
        [[ " ${system_dlls[*]} " == *" $dll "* ]] || [[ "$binary" != *.dll && "$dll" == libidn2-0.dll ]] ||
            fail "$binary imports $dll, which is neither a system DLL nor shipped"
    done
done
for program in bootwell.com bootwell.exe; do
    x86_64-w64-mingw32-objdump -t "$unpacked/$program" | grep -q '^no symbols$' || fail "$program carries symbols"
done

# Every line ends with CR LF, and without the CRs it is the committed text.
lines=$(wc -l <"$unpacked/README.txt")
crlf=$(grep -c $'\r$' "$unpacked/README.txt" || true)
[ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "README.txt: $crlf of $lines lines end with CR LF"
tr -d '\r' <"$unpacked/README.txt" | cmp -s - "$readme" || fail "README.txt is not tools/windows/README.txt"

echo "check-zip: $(basename "$zip"): two stripped programs, libidn2's DLL, the $(wc -w <<<"$listed_licences") licence notices of licences.list and a read-me with CR LF line ends"
