#!/usr/bin/env bash
# Checks a built Debian package of bootwell: every program it installs, and
# what its unit, its plugin link and the Ansible modules start, lies where
# only root can write (packaging/root-only.py); lintian reports no error, the
# package links its libraries' packages, the dialog lies beside the program
# and only it loads the toolkit, and the program, unpacked into a throw-away
# root, runs there and says the package's version. What it installs for
# monitoring is read by the programs that use it: systemd-analyze verifies
# the check's units in a tree that holds the package's files and systemd's
# own units, the Nagios 4 core loads the command definitions, and Icinga 2
# the CheckCommand of the examples (each with a configuration of this
# script's own, writing nothing outside its folder); the conffiles are
# what the administrator edits. Given the stand-in, a Nagios 4 core and an
# Icinga 2 daemon then run the package's definitions with its program
# against it (tests/packaging/check-daemons.sh).
#   packaging/check-package.sh build/package/bootwell_2.4.0530-1_amd64.deb [BOOTWELL-STANDIN]
set -euo pipefail
deb=$1 standin=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check-package: $*" >&2; exit 1; }
program=/usr/lib/bootwell
plugin=/usr/lib/nagios/plugins/check_bellwick

# Root runs the wizard (the timer, an administrator, a play), so no account
# but root may be able to replace it: every program the package installs,
# and what the unit, the plugin link and the modules of the collection built
# beside the package start, is root's in folders only root can write, and
# each of them is the wizard in its own folder.
collections=("$(dirname "$deb")"/bellwick-server-*.tar.gz)
[ "${#collections[@]}" = 1 ] && [ -f "${collections[0]}" ] ||
    fail "no single Ansible collection beside $deb: ${collections[*]}"
started=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./lib/systemd/system/bootwell-check.service |
          sed -n 's/^ExecStart=[-@:+!]*\([^ ]*\).*/\1/p')
[ -n "$started" ] || fail "bootwell-check.service starts nothing"
walked=$("$here/root-only.py" deb "$deb" --collection "${collections[0]}" "$started" /usr/bin/bootwell "$plugin") ||
    fail "a program another account could replace: $walked"
outside=$(grep -v " -> $program/[^/]*\$" <<<"$walked" | grep -v "^$program/[^/]*\$" || true)
[ -z "$outside" ] || fail "not the wizard in $program: $outside"

lintian --fail-on error "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
wizard=$root$program/bootwell
completion=$root/usr/share/bash-completion/completions/bootwell
manual=$root/usr/share/man/man1/bootwell.1.gz

[ "$(readlink -f "$root/usr/bin/bootwell")" = "$root$program/bootwell" ] ||
    fail "/usr/bin/bootwell is no link to $program/bootwell"
# The window beside the program; the program itself loads no toolkit.
[ -x "$root$program/bootwell-dialog" ] || fail "$program/bootwell-dialog is missing"
if objdump -p "$wizard" | grep -q 'NEEDED.*Qt'; then
    fail "$program/bootwell links the toolkit, which only bootwell-dialog needs"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libssl3; do
    [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done

# The package's 2.4.0530-1 is version 2.4, build 0530.
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
expected="bootwell ${upstream%.*} (build ${upstream##*.})"
said=$("$wizard" --version)
[ "$said" = "$expected" ] || fail "--version says '$said', the package is $version"

# Every option --help names is completed and in the manual page.
help=$("$wizard" --help)
page=$(zcat "$manual")
for option in $(grep -o -- '--[a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" "$completion" || fail "bash completion lacks $option"
    grep -qF -- "${option//-/\\-}" <<<"$page" || fail "manual page lacks $option"
done
# What completing the last of these words offers.
complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=(bootwell "$@"); COMP_CWORD=$#; _bootwell; echo "${COMPREPLY[*]}"' \
        _ "$completion" "$@"
}
expect_completion() {
    local expected=$1; shift
    local reply
    reply=$(complete_words "$@")
    [ "$reply" = "$expected" ] || fail "completing 'bootwell $*' offers '$reply', not '$expected'"
}
expect_completion "--open-relay" --open
expect_completion "--unattended --mailbox --domain --open-relay --update-password --timeout --dns-server --no-dns --round-trip \
--dry-run --json --install-dir --check --undo --help --version" ""
# Each option once, and nothing beside those that stand alone, nor for a value.
expect_completion "--mailbox --domain --open-relay --update-password --timeout --dns-server --no-dns --round-trip --dry-run \
--install-dir" --unattended --json --dry-ru=x ""
expect_completion "--domain --open-relay --update-password --timeout --dns-server --no-dns --round-trip --dry-run --json \
--install-dir" --unattended --mailbox=admin ""
expect_completion "--mailbox --domain --password-file --round-trip --dns-server --no-dns --timeout --warning --critical --cert-days \
--only --verbose --json --prometheus --output --install-dir" --check ""
expect_completion "--json --install-dir" --undo ""
expect_completion "--json" --undo --install-dir=/srv/mail ""
expect_completion "" --unattended --mailbox ""
expect_completion "" --unattended --timeout ""
for alone in --help -h --version; do
    expect_completion "" "$alone" ""
    expect_completion "" "$alone" --
done
expect_completion "" --unattended --json --json

# Started by the plugin's name, the package's program is the check, which
# answers --version alone as every plugin does.
ln -s "$wizard" "$root/check_bellwick"
said=$("$root/check_bellwick" --unattended) && rc=0 || rc=$?
[ "$rc" = 3 ] && [ "$said" = "BELLWICK UNKNOWN - --unattended does not go with --check" ] ||
    fail "started as check_bellwick --unattended it says '$said' (exit $rc)"
# As every plugin of the Monitoring Plugins does, the version is UNKNOWN (3).
said=$("$root/check_bellwick" --version) && rc=0 || rc=$?
[ "$rc" = 3 ] || fail "check_bellwick --version exits $rc, not 3"
[ "$said" = "$expected" ] || fail "check_bellwick --version says '$said', the package is $version"
[ "$(readlink -f "$root$plugin")" = "$root$program/bootwell" ] || fail "$plugin is no link to $program/bootwell"

# What the administrator edits is kept across upgrades, and it is all that
# the package puts into /etc.
conffiles=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | sort)
inEtc=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | grep '^/etc/' | sort)
[ -n "$conffiles" ] && [ "$conffiles" = "$inEtc" ] || fail "conffiles '$conffiles', files in /etc '$inEtc'"

# systemd reads the units as it would on a machine with the package: in a
# tree with its own units beside them, the manual page they name there.
units=$root/lib/systemd/system
cp -an /lib/systemd/system/. "$units/"
verified=$(MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" bootwell-check.service \
           bootwell-check.timer 2>&1) || fail "systemd-analyze verify: $verified"
[ -z "$verified" ] || fail "systemd-analyze verify says: $verified"

work=$root/monitoring
mkdir -p "$work/nagios/checkresults" "$work/icinga2/cache" "$work/icinga2/data" "$work/icinga2/log" \
         "$work/icinga2/spool"
# Each command line starts the plugin the package installs.
nagiosConfig=$root/etc/nagios-plugins/config/bellwick.cfg
while read -r program; do
    [ "$program" = "$plugin" ] || fail "a Nagios command starts $program, not $plugin"
done < <(awk '$1 == "command_line" {print $2}' "$nagiosConfig")
# A host whose services use each command as its comments say.
cat "$here/../tests/packaging/nagios-always.cfg" - >"$work/nagios/objects.cfg" <<'OBJECTS'
define host {
	host_name		mail1
	address			127.0.0.1
	max_check_attempts	1
	check_period		always
	contacts		postmaster
	notification_period	always
}
define service {
	name			bellwick
	host_name		mail1
	max_check_attempts	1
	check_interval		5
	retry_interval		1
	check_period		always
	contacts		postmaster
	notification_period	always
	register		0
}
define service {
	use			bellwick
	service_description	Bellwick
	check_command		check_bellwick
}
define service {
	use			bellwick
	service_description	Bellwick mailbox
	check_command		check_bellwick_mailbox!monitor!example.com
}
OBJECTS
nagios=$work/nagios
cat >"$nagios/nagios.cfg" <<MAIN
cfg_file=$nagiosConfig
cfg_file=$nagios/objects.cfg
log_file=$nagios/nagios.log
check_result_path=$nagios/checkresults
lock_file=$nagios/nagios.lock
temp_file=$nagios/nagios.tmp
temp_path=$nagios
status_file=$nagios/status.dat
object_cache_file=$nagios/objects.cache
precached_object_file=$nagios/objects.precache
command_file=$nagios/nagios.cmd
state_retention_file=$nagios/retention.dat
nagios_user=$(id -un)
nagios_group=$(id -gn)
illegal_macro_output_chars=\`~\$&|'"<>
MAIN
checked=$(nagios4 -v "$nagios/nagios.cfg" 2>&1) || fail "nagios4 -v: $checked"
grep -q '^Total Warnings: 0$' <<<"$checked" || fail "nagios4 -v warns: $checked"
grep -q 'Checked 2 services\.' <<<"$checked" || fail "nagios4 -v: $checked"

# Icinga 2 with the example included, where the checks' plugins lie on
# Debian, a host that names its mailbox, where the example's service
# applies, and one that names two parts, where a service per part does.
icinga=$work/icinga2
cat >"$icinga/icinga2.conf" <<CONFIG
const PluginDir = "${plugin%/*}"
include <itl>
include <plugins>
include "$root/usr/share/doc/bootwell/examples/bellwick-icinga2.conf"
object Host "mail1" {
  check_command = "dummy"
  address = "127.0.0.1"
  vars.bellwick_mailbox = "monitor"
  vars.bellwick_domain = "example.com"
}
object Host "mail2" {
  check_command = "dummy"
  address = "127.0.0.1"
  vars.bellwick_mailbox = "monitor"
  vars.bellwick_domain = "example.com"
  vars.bellwick_parts = [ "services", "dns" ]
}
CONFIG
checked=$(icinga2 daemon -C -c "$icinga/icinga2.conf" -DRunAsUser="$(id -un)" -DRunAsGroup="$(id -gn)" \
          -DCacheDir="$icinga/cache" -DDataDir="$icinga/data" -DLogDir="$icinga/log" -DSpoolDir="$icinga/spool" 2>&1) ||
    fail "icinga2 daemon -C: $checked"
grep -q 'Instantiated 3 Services\.' <<<"$checked" || fail "icinga2 applied not 1 + 2 services: $checked"
if grep -qE ' (warning|critical)/' <<<"$checked"; then
    fail "icinga2 daemon -C warns: $checked"
fi

daemons=
if [ -n "$standin" ]; then
    "$here/../tests/packaging/check-daemons.sh" "$wizard" "$standin" "$nagiosConfig" \
        "$root/usr/share/doc/bootwell/examples/bellwick-icinga2.conf" "$work/daemons"
    daemons=", the daemons running them"
fi

echo "check-package: $(basename "$deb"): programs only root can replace, lintian, libraries, --version, --help, completion, manual page, conffiles," \
     "the units, the Nagios and Icinga 2 definitions$daemons fine"
