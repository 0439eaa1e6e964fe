#!/usr/bin/env bash
# The shipped Nagios command definitions and Icinga 2 CheckCommand, run by
# the daemons themselves: a Nagios 4 core (interval_length=1, a check every
# second or two) and an Icinga 2 daemon, each from a configuration of this
# script's own in WORK, run their services for a few cycles against the
# stand-in on loopback, one service for each row of a table of arguments and
# variables. Then what they recorded is read back: each service's state,
# its first line as the daemon keeps it (no ';', which Nagios turns into
# ':', and at most 80 characters before its figures), and the command line
# the daemon ran. The plugin is the wizard copied into the installation's
# folder under the plugin's name, so that it checks that installation; the
# definitions are the shipped ones, with only the plugin's and the password
# file's paths pointed into WORK. Everything talks to 127.0.0.1 only,
# DNS to the stand-in's own server. Nothing is left running.
#   tests/packaging/check-daemons.sh BOOTWELL BOOTWELL-STANDIN BELLWICK.CFG BELLWICK-ICINGA2.CONF WORK
set -euo pipefail
wizard=$1 standin=$2 nagiosDefinitions=$3 icingaDefinitions=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
secret='Daemons-s3cret'
fail() { echo "check-daemons: $*" >&2; exit 1; }
source "$here/../support/installation.sh"
command -v nagios4 >/dev/null || fail "nagios4 is missing (./run installs nagios4-core)"
command -v icinga2 >/dev/null || fail "icinga2 is missing (./run installs icinga2-bin)"

rm -rf "$work"
mkdir -p "$work"
read -r -a ports <<<"$(free_ports 4)"
server=$work/server
lay_out "$server" "$wizard" "${ports[@]}"
rm "$server/bootwell"
start_standin "$standin" "$server" "$work/standin.log"
# The monitoring's own mailbox, made as an administrator would make it.
printf '%s\n' "$secret" | "$wizard" --unattended --mailbox monitor --domain example.com --no-dns \
    --install-dir "$server" >"$work/setup.log" 2>&1 ||
    { cat "$work/setup.log" >&2; fail "the monitoring's mailbox was not set up"; }
password=$work/nagios-password
(umask 077 && printf '%s\n' "$secret" >"$password")
# Started by the plugin's name from the installation's folder, the wizard
# is the check of that installation.
plugin=$server/check_bellwick
cp "$wizard" "$plugin"

# The daemons end with the script, whatever ends it.
daemons=()
stop_daemons() {
    local pid
    for pid in "${daemons[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    daemons=()
    stop_standin
}
trap stop_daemons EXIT

# Each row: a service's name; its check_command (Nagios) or its variables
# (Icinga 2, "name=value" apart by spaces); the state expected; words of its
# first line; pieces its command line must hold after the plugin's path,
# apart by '&'; and pieces it must not hold. {dns} stands for the
# stand-in's DNS server, {password} for the password file.
nagios_rows=(
    "whole|check_bellwick|OK|4 services up, max|''|--only"
    "whole slow|check_bellwick!--warning=0.000001|WARNING|4/4 services slow|'--warning=0.000001'|"
    "services|check_bellwick_services!--critical=0.000001!--timeout=5|CRITICAL|4/4 services slow|--only services '--critical=0.000001' '--timeout=5'|"
    "services per service|check_bellwick_services!--warning=smtp=0.000001,admin=2|WARNING|1/4 services slow|'--warning=smtp=0.000001,admin=2'|"
    "certificate|check_bellwick_certificate!--cert-days=30,14|OK|cert |--only certificate '--cert-days=30,14'|"
    "sign-ins|check_bellwick_sign_ins!monitor!example.com|OK|2 sign-ins OK|--only sign-ins --mailbox 'monitor' --domain 'example.com' --password-file {password}|"
    "sign-ins of a stranger|check_bellwick_sign_ins!nobody!example.com!--timeout=5|CRITICAL|sign-ins failed|--mailbox 'nobody'|"
    "dns|check_bellwick_dns!example.com!--dns-server={dns}|WARNING| warnings|--only dns --domain 'example.com' '--dns-server={dns}'|"
    "relay|check_bellwick_relay|OK|relay closed|--only relay|"
    "delivery|check_bellwick_delivery!monitor!example.com!--warning=delivery=30|OK|delivered in|--only delivery --round-trip --mailbox 'monitor'|"
    "mailbox|check_bellwick_mailbox!monitor!example.com!--dns-server={dns}|WARNING| warnings|--mailbox 'monitor' --domain 'example.com' --password-file {password} '--dns-server={dns}'|"
    "an option and its value in one argument|check_bellwick_mailbox!monitor!example.com!--no-dns!-t 5|UNKNOWN|unknown argument -t 5|'--no-dns' '-t 5'|"
)
icinga_rows=(
    "whole||OK|4 services up, max||--only&--mailbox&--round-trip"
    "services|bellwick_part=services bellwick_warning=0.000001 bellwick_timeout=5|WARNING|4/4 services slow|--only services&--timeout 5&--warning 0.000001|"
    "sign-ins|bellwick_part=sign-ins bellwick_mailbox=monitor bellwick_domain=example.com|OK|2 sign-ins OK|--mailbox monitor&--domain example.com&--password-file {password}&--only sign-ins|"
    "sign-ins without a mailbox|bellwick_part=sign-ins|UNKNOWN|sign-ins not judged|--only sign-ins|--password-file"
    "a mailbox without its domain|bellwick_part=sign-ins bellwick_mailbox=monitor|UNKNOWN|sign-ins not judged|--only sign-ins|--mailbox&--password-file"
    "dns|bellwick_part=dns bellwick_domain=example.com bellwick_dns_server={dns}|WARNING| warnings|--domain example.com&--dns-server {dns}&--only dns|"
    "dns turned off|bellwick_part=dns bellwick_domain=example.com bellwick_dns_server={dns} bellwick_no_dns=true|UNKNOWN|dns not judged|--no-dns&--only dns|--dns-server"
    "a round trip beside another part|bellwick_part=sign-ins bellwick_mailbox=monitor bellwick_domain=example.com bellwick_round_trip=true|OK|2 sign-ins OK|--only sign-ins|--round-trip"
    "delivery|bellwick_part=delivery bellwick_mailbox=monitor bellwick_domain=example.com bellwick_round_trip=true|OK|delivered in|--round-trip&--only delivery|"
    "delivery without the round trip|bellwick_part=delivery bellwick_mailbox=monitor bellwick_domain=example.com|UNKNOWN|delivery not judged|--only delivery|--round-trip"
    "certificate and relay|bellwick_part=certificate,relay bellwick_cert_days=30,14|OK|cert |--cert-days 30,14&--only certificate,relay|"
)

# What the daemons recorded, one line per service: its name, state, first
# line (before the figures), figures and command line, apart by the ASCII
# unit separator (a tab would run two empty fields together).
check_rows() {
    local daemon=$1 recorded=$2; shift 2
    local row name state headline present absent got gotState gotLine gotCommand piece
    for row in "$@"; do
        IFS='|' read -r name _ state headline present absent <<<"$row"
        got=$(awk -F'\037' -v name="$name" '$1 == name' "$recorded")
        [ -n "$got" ] || fail "$daemon ran no check of '$name': $(cat "$recorded")"
        IFS=$'\037' read -r _ gotState gotLine _ gotCommand <<<"$got"
        [ "$gotState" = "$state" ] || fail "$daemon: '$name' is $gotState, not $state: $gotLine"
        [[ $gotLine == "BELLWICK $state - "*"$headline"* ]] ||
            fail "$daemon: '$name' says '$gotLine', without '$headline'"
        [[ $gotLine != *';'* ]] || fail "$daemon: '$name' has a ';' in its first line: $gotLine"
        [ "${#gotLine}" -le 80 ] || fail "$daemon: '$name' has a first line of ${#gotLine} characters: $gotLine"
        [[ $gotCommand == "$plugin"* ]] || fail "$daemon: '$name' ran '$gotCommand', not $plugin"
        IFS='&' read -r -a pieces <<<"$present"
        for piece in "${pieces[@]}"; do
            piece=$(fill "$piece")
            [[ $gotCommand == *" $piece"* ]] || fail "$daemon: '$name' ran '$gotCommand', without '$piece'"
        done
        IFS='&' read -r -a pieces <<<"$absent"
        for piece in "${pieces[@]}"; do
            [[ $gotCommand != *" $piece"* ]] || fail "$daemon: '$name' ran '$gotCommand', with '$piece'"
        done
    done
}
fill() {
    local text=${1//\{dns\}/$standin_dns}
    printf '%s' "${text//\{password\}/$password}"
}

# ---- Nagios 4
nagios=$work/nagios
mkdir -p "$nagios/checkresults"
sed -e "s|/usr/lib/nagios/plugins/check_bellwick|$plugin|g" -e "s|/etc/bootwell/nagios-password|$password|g" \
    "$nagiosDefinitions" >"$nagios/bellwick.cfg"
grep -q "$plugin" "$nagios/bellwick.cfg" || fail "no command of $nagiosDefinitions starts the plugin"
{
    cat "$here/nagios-always.cfg"
    cat <<'OBJECTS'
define host {
	host_name		mail1
	address			127.0.0.1
	max_check_attempts	1
	check_period		always
	contacts		postmaster
	notification_period	always
	active_checks_enabled	0
}
define service {
	name			bellwick
	host_name		mail1
	max_check_attempts	1
	check_interval		2
	retry_interval		2
	check_period		always
	contacts		postmaster
	notification_period	always
	register		0
}
OBJECTS
    for row in "${nagios_rows[@]}"; do
        IFS='|' read -r name command _ <<<"$row"
        printf 'define service {\n\tuse\t\t\tbellwick\n\tservice_description\t%s\n\tcheck_command\t\t%s\n}\n' \
            "$name" "$(fill "$command")"
    done
} >"$nagios/objects.cfg"
cat >"$nagios/nagios.cfg" <<MAIN
cfg_file=$nagios/bellwick.cfg
cfg_file=$nagios/objects.cfg
log_file=$nagios/nagios.log
check_result_path=$nagios/checkresults
lock_file=$nagios/nagios.lock
temp_file=$nagios/nagios.tmp
temp_path=$nagios
status_file=$nagios/status.dat
status_update_interval=1
object_cache_file=$nagios/objects.cache
precached_object_file=$nagios/objects.precache
command_file=$nagios/nagios.cmd
query_socket=$nagios/nagios.qh
state_retention_file=$nagios/retention.dat
retain_state_information=0
nagios_user=$(id -un)
nagios_group=$(id -gn)
interval_length=1
max_service_check_spread=1
service_inter_check_delay_method=n
check_result_reaper_frequency=1
debug_file=$nagios/debug.log
debug_level=2064
debug_verbosity=1
illegal_macro_output_chars=\`~\$&|'"<>
MAIN
checked=$(nagios4 -v "$nagios/nagios.cfg" 2>&1) || fail "nagios4 -v: $checked"
grep -q '^Total Warnings: 0$' <<<"$checked" || fail "nagios4 -v warns: $checked"
nagios4 "$nagios/nagios.cfg" >"$nagios/nagios.out" 2>&1 &
daemons+=($!)

# Until every service has been checked twice (a few seconds): its status,
# which Nagios removes as it stops, and from the debug log each check's
# command line, its macros expanded, after the service it was run for.
expected=$((2 * ${#nagios_rows[@]}))
for _ in $(seq 100); do
    sleep 0.2
    ran=$(grep -c 'Attempting to run scheduled check of service' "$nagios/debug.log" 2>/dev/null || true)
    [ "${ran:-0}" -ge "$expected" ] && break
done
# Their results reaped and in the status, updated every second.
sleep 2.5
cp "$nagios/status.dat" "$nagios/status.kept"
kill "${daemons[0]}"
wait "${daemons[0]}" 2>/dev/null || true
daemons=()
[ "${ran:-0}" -ge "$expected" ] ||
    fail "nagios4 ran ${ran:-0} checks, not two of each of ${#nagios_rows[@]} services: $(tail -n 20 "$nagios/nagios.log")"
python3 - "$nagios/status.kept" "$nagios/debug.log" >"$nagios/recorded" <<'PYTHON'
import re, sys
states = {"0": "OK", "1": "WARNING", "2": "CRITICAL", "3": "UNKNOWN"}
ran, service = {}, None
for line in open(sys.argv[2]):
    found = re.search(r"Attempting to run scheduled check of service '(.*?)' on host", line)
    if found:
        service = found.group(1)
    # Each argument is expanded first, then the command line.
    elif "Final output: '" in line and "check_bellwick" in line and service is not None:
        ran[service] = line.split("Final output: '", 1)[1].rstrip("\n")[:-1]
        service = None
for block in re.findall(r"servicestatus \{\n(.*?)\n\t\}", open(sys.argv[1]).read(), re.S):
    fields = dict(line.strip().split("=", 1) for line in block.splitlines() if "=" in line)
    name = fields["service_description"]
    print("\037".join([name, states[fields["current_state"]], fields["plugin_output"], fields["performance_data"],
                     ran.get(name, "")]))
PYTHON
check_rows nagios4 "$nagios/recorded" "${nagios_rows[@]}"
# Nagios keeps the first line in its log as it keeps it in its status.
if grep -q 'SERVICE ALERT: .*BELLWICK [A-Z]* - [^|]*;' "$nagios/nagios.log"; then
    fail "nagios4 logged a first line with a ';': $(grep 'SERVICE ALERT' "$nagios/nagios.log")"
fi

# ---- Icinga 2
icinga=$work/icinga2
mkdir -p "$icinga"/{cache,data,log,spool,run}
sed -e "s|/etc/bootwell/nagios-password|$password|g" "$icingaDefinitions" >"$icinga/bellwick.conf"
{
    cat <<CONFIG
const PluginDir = "$server"
include <itl>
include "$icinga/bellwick.conf"
object CheckerComponent "checker" { }
object Host "mail1" {
  check_command = "dummy"
  address = "127.0.0.1"
  enable_active_checks = false
  vars.bellwick_parts = [ "services", "relay" ]
}
object Host "mail2" {
  check_command = "dummy"
  address = "127.0.0.1"
  enable_active_checks = false
  vars.bellwick_mailbox = "monitor"
  vars.bellwick_domain = "example.com"
  vars.bellwick_no_dns = true
}
CONFIG
    for row in "${icinga_rows[@]}"; do
        IFS='|' read -r name variables _ <<<"$row"
        printf 'object Service "%s" {\n  host_name = "mail1"\n  check_command = "bellwick"\n' "$name"
        printf '  check_interval = 2s\n  retry_interval = 2s\n  max_check_attempts = 1\n'
        for variable in ${variables//\{dns\}/$standin_dns}; do
            value=${variable#*=}
            case $value in
                true | false) ;;
                *) value="\"$value\"" ;;
            esac
            printf '  vars.%s = %s\n' "${variable%%=*}" "$value"
        done
        printf '}\n'
    done
} >"$icinga/icinga2.conf"
defines=(-DRunAsUser="$(id -un)" -DRunAsGroup="$(id -gn)" -DCacheDir="$icinga/cache" -DDataDir="$icinga/data"
         -DLogDir="$icinga/log" -DSpoolDir="$icinga/spool" -DInitRunDir="$icinga/run"
         -DPidPath="$icinga/run/icinga2.pid" -DStatePath="$icinga/data/icinga2.state"
         -DObjectsPath="$icinga/cache/icinga2.debug" -DVarsPath="$icinga/cache/icinga2.vars"
         -DModAttrPath="$icinga/data/modified-attributes.conf")
checked=$(icinga2 daemon -C -c "$icinga/icinga2.conf" "${defines[@]}" 2>&1) || fail "icinga2 daemon -C: $checked"
if grep -qE ' (warning|critical)/' <<<"$checked"; then
    fail "icinga2 daemon -C warns: $checked"
fi
icinga2 daemon -c "$icinga/icinga2.conf" "${defines[@]}" >"$icinga/icinga2.out" 2>&1 &
daemons+=($!)
# Every service checked a few times: its first check comes within its
# interval, the others every two seconds.
sleep 7
kill "${daemons[0]}"
wait "${daemons[0]}" 2>/dev/null || true
daemons=()
# The state file it writes as it stops holds each object's state as a
# netstring, a service's last result and command line among it.
python3 - "$icinga/data/icinga2.state" >"$icinga/recorded" <<'PYTHON'
import json, sys
states = {0: "OK", 1: "WARNING", 2: "CRITICAL", 3: "UNKNOWN"}
# A netstring each: its length, ':', the JSON object, ','.
text, at, records = open(sys.argv[1], "rb").read(), 0, []
while at < len(text):
    colon = text.index(b":", at)
    end = colon + 1 + int(text[at:colon])
    records.append(json.loads(text[colon + 1:end]))
    at = end + 1
for record in records:
    if record.get("type") != "Service":
        continue
    result = record["update"].get("last_check_result")
    if not result:
        continue
    output = result.get("output", "")
    first = output.split("\n", 1)[0]
    command = result.get("command") or []
    data = " ".join(result.get("performance_data") or [])
    name = record["name"].split("!", 1)[1]
    print("\037".join([name, states[int(result["state"])], first, data, " ".join(command)]))
PYTHON
[ -s "$icinga/recorded" ] || fail "icinga2 recorded no check: $(tail -n 20 "$icinga/icinga2.out")"
check_rows icinga2 "$icinga/recorded" "${icinga_rows[@]}"
# The example's apply rules make a service of each part a host names, and
# one for a host that names its mailbox (checked every five minutes, so not
# within this run).
grep -q "Instantiated $((${#icinga_rows[@]} + 3)) Services\." <<<"$checked" ||
    fail "icinga2 did not apply a service for each of mail1's two parts and one for mail2: $checked"

echo "check-daemons: nagios4 and icinga2 ran ${#nagios_rows[@]} and ${#icinga_rows[@]} services of the shipped" \
     "definitions: states, first lines and command lines as expected"
