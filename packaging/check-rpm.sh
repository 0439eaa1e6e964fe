#!/usr/bin/env bash
# Checks the RPM of bootwell against the Debian package built beside it: the
# same files and link, requirements found from the libraries the program
# links, and the program, unpacked into a throw-away root, runs there and
# says the package's version.
#   packaging/check-rpm.sh build/package/bootwell-2.4.0530-1.x86_64.rpm build/package/bootwell_2.4.0530-1_amd64.deb
set -euo pipefail
rpm=$1 deb=$2
fail() { echo "check-rpm: $*" >&2; exit 1; }
server=/opt/bellwick/server

echo "check-rpm: $(basename "$rpm") holds:"
rpm -qlp "$rpm" | sed 's/^/  /'

# Every file and link of the .deb, and nothing more; folders aside.
debFiles=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort)
rpmFiles=$(rpm -qp --queryformat '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" | awk '$1 !~ /^d/ {print $2}' | sort)
[ "$debFiles" = "$rpmFiles" ] || fail "the RPM's files differ from the .deb's: $(diff <(echo "$debFiles") <(echo "$rpmFiles") || true)"

requires=$(rpm -qp --requires "$rpm")
for library in libQt6Widgets.so.6 libssl.so.3; do
    grep -q "^$library" <<<"$requires" || fail "requirements lack $library: $requires"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
(cd "$root" && rpm2cpio "$OLDPWD/$rpm" | cpio -idm --quiet)
[ "$(readlink "$root/usr/bin/bootwell")" = "$server/bootwell" ] || fail "/usr/bin/bootwell is no link to $server/bootwell"
version=$(rpm -qp --queryformat '%{VERSION}' "$rpm")
expected="bootwell ${version%.*} (build ${version##*.})"
said=$("$root$server/bootwell" --version)
[ "$said" = "$expected" ] || fail "--version says '$said', the RPM is $version"
echo "check-rpm: $(basename "$rpm"): same files and link as the .deb, requirements, --version fine"
