#!/usr/bin/env bash
# Checks the RPM of bootwell against the Debian package built beside it: the
# same files and links, but the monitoring plugin, the systemd units, the
# Nagios commands and the units' defaults where Fedora keeps them, the
# Nagios commands naming that plugin and the unit those defaults; only
# what the administrator edits marked as configuration, kept across
# upgrades; requirements found from the libraries the program links; every
# program it installs, and what its unit, its plugin link and the Ansible
# modules start, where only root can write (packaging/root-only.py); and the
# program, unpacked into a throw-away root, runs there and says the
# package's version.
#   packaging/check-rpm.sh build/package/bootwell-2.4.0530-1.x86_64.rpm build/package/bootwell_2.4.0530-1_amd64.deb
set -euo pipefail
rpm=$1 deb=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check-rpm: $*" >&2; exit 1; }
program=/usr/lib/bootwell

echo "check-rpm: $(basename "$rpm") holds:"
rpm -qlp "$rpm" | sed 's/^/  /'

# Every file and link of the .deb, and nothing more; folders aside. Where
# Fedora and EPEL keep them: the plugin, the units, the Nagios commands in
# the folder Fedora's nagios.cfg reads (cfg_dir), the service's defaults in
# /etc/sysconfig.
debPlugins=/usr/lib/nagios/plugins rpmPlugins=/usr/lib64/nagios/plugins
debNagios=/etc/nagios-plugins/config rpmNagios=/etc/nagios/conf.d
onFedora() {
    sed -e 's|^\./|/|' -e "s|^$debPlugins/|$rpmPlugins/|" -e 's|^/lib/systemd/|/usr/lib/systemd/|' \
        -e "s|^$debNagios/|$rpmNagios/|" -e 's|^/etc/default/|/etc/sysconfig/|'
}
debFiles=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | onFedora | sort)
rpmFiles=$(rpm -qp --queryformat '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" | awk '$1 !~ /^d/ {print $2}' | sort)
[ "$debFiles" = "$rpmFiles" ] || fail "the RPM's files differ from the .deb's: $(diff <(echo "$debFiles") <(echo "$rpmFiles") || true)"

# Configuration is what the administrator edits, nothing else: the .deb's
# conffiles, kept across upgrades.
configs=$(rpm -qp --queryformat '[%{FILEFLAGS:fflags}|%{FILENAMES}\n]' "$rpm" | awk -F'|' '$1 ~ /c/ {print $1, $2}' | sort)
expected=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | onFedora | sed 's/^/cn /' | sort)
[ "$configs" = "$expected" ] || fail "the RPM's configuration files are '$configs', not '$expected'"

requires=$(rpm -qp --requires "$rpm")
for library in libQt6Widgets.so.6 libssl.so.3; do
    grep -q "^$library" <<<"$requires" || fail "requirements lack $library: $requires"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
(cd "$root" && rpm2cpio "$OLDPWD/$rpm" | cpio -idm --quiet)
[ "$(readlink -f "$root/usr/bin/bootwell")" = "$root$program/bootwell" ] ||
    fail "/usr/bin/bootwell is no link to $program/bootwell"
[ "$(readlink -f "$root$rpmPlugins/check_bellwick")" = "$root$program/bootwell" ] ||
    fail "$rpmPlugins/check_bellwick is no link to $program/bootwell"
# As check-package.sh judges the .deb: root runs all of these. The RPM
# leaves /usr and /usr/lib to the distribution, but holds the folder the
# program lies in.
collections=("$(dirname "$deb")"/bellwick-server-*.tar.gz)
[ "${#collections[@]}" = 1 ] && [ -f "${collections[0]}" ] ||
    fail "no single Ansible collection beside $deb: ${collections[*]}"
started=$(sed -n 's/^ExecStart=[-@:+!]*\([^ ]*\).*/\1/p' "$root/usr/lib/systemd/system/bootwell-check.service")
[ -n "$started" ] || fail "bootwell-check.service starts nothing"
walked=$("$here/root-only.py" rpm "$rpm" --collection "${collections[0]}" "$started" /usr/bin/bootwell \
         "$rpmPlugins/check_bellwick") || fail "a program another account could replace: $walked"
outside=$(grep -v " -> $program/[^/]*\$" <<<"$walked" | grep -v "^$program/[^/]*\$" || true)
[ -z "$outside" ] || fail "not the wizard in $program: $outside"
commands=$(awk '$1 == "command_line" {print $2}' "$root$rpmNagios/bellwick.cfg" | sort -u)
[ "$commands" = "$rpmPlugins/check_bellwick" ] || fail "the RPM's Nagios commands start $commands"
environment=$(sed -n 's/^EnvironmentFile=-//p' "$root/usr/lib/systemd/system/bootwell-check.service")
[ "$environment" = /etc/sysconfig/bootwell-check ] || fail "the RPM's unit reads its defaults from $environment"
version=$(rpm -qp --queryformat '%{VERSION}' "$rpm")
expected="bootwell ${version%.*} (build ${version##*.})"
said=$("$root$program/bootwell" --version)
[ "$said" = "$expected" ] || fail "--version says '$said', the RPM is $version"
echo "check-rpm: $(basename "$rpm"): the .deb's files and links where Fedora keeps them, configuration files," \
     "requirements, programs only root can replace, --version fine"
