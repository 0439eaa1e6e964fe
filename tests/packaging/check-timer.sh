#!/usr/bin/env bash
# bootwell-check.service feeds node_exporter's textfile collector: its own
# command, as systemd runs it (BOOTWELL for the package's program, which
# lies apart from the installation; the installation, which the unit finds
# through the registry file or the default, named with --install-dir; the
# installation, the collector's folder and the password file moved into
# WORK, the options the defaults file gives for an example), writes a file that prometheus-node-exporter, started
# here on a free port of 127.0.0.1 with only that collector, serves. The
# unit's sandbox lets the check do all it does (strace shows its system
# calls and sockets, systemd-analyze what the unit allows). Then attacked:
# a collector that reads while the check writes anew, every service down, a
# password file the check may not use, no collector folder. Nothing is left
# running.
#   tests/packaging/check-timer.sh BOOTWELL BOOTWELL-STANDIN SERVICE DEFAULTS WORK
set -euo pipefail
wizard=$1 standin=$2 service=$3 defaults=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
secret='Timer-s3cret'
exporter=/usr/bin/prometheus-node-exporter
fail() { echo "check-timer: $*" >&2; exit 1; }
source "$here/../support/installation.sh"
[ -x "$exporter" ] || fail "$exporter is missing (./run installs prometheus-node-exporter)"

rm -rf "$work"
mkdir -p "$work/collector"
read -r -a ports <<<"$(free_ports 4)"
lay_out "$work/server" "$wizard" "${ports[@]}"
rm "$work/server/bootwell"
start_standin "$standin" "$work/server" "$work/standin.log"
# The monitoring's own mailbox, made as an administrator would make it.
printf '%s\n' "$secret" | "$wizard" --unattended --mailbox monitor --domain example.com --no-dns \
    --install-dir "$work/server" >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "the monitoring's mailbox was not set up"; }
(umask 077 && printf '%s\n' "$secret" >"$work/check-password")

# The service's command line, split into words as systemd splits it
# (nothing in it is quoted), and $BOOTWELL_CHECK, unbraced, into words of
# its own: the example of the defaults file, asking the stand-in's DNS.
read -r -a line <<<"$(sed -n 's/^ExecStart=//p' "$service")"
collector=$(sed -n 's/^ReadWritePaths=-//p' "$service")
read -r -a options <<<"$(sed -n 's/^#BOOTWELL_CHECK=//p' "$defaults") --dns-server $standin_dns"
[ "${#line[@]}" -gt 1 ] && [ -n "$collector" ] && [ "${#options[@]}" -gt 2 ] ||
    fail "no ExecStart, ReadWritePaths or example options in $service and $defaults"
[ "${line[0]}" = /usr/lib/bootwell/bootwell ] || fail "the service starts ${line[0]}"
command=("$wizard")
for word in "${line[@]:1}"; do
    case $word in
        '$BOOTWELL_CHECK') command+=("${options[@]}") ;;
        "$collector"/*) command+=("$work/collector/${word#"$collector"/}") ;;
        *) command+=("$word") ;;
    esac
done
for ((i = 0; i < ${#command[@]}; i++)); do
    [ "${command[i]}" = --password-file ] && command[i + 1]=$work/check-password
done
command+=(--install-dir "$work/server")
output=$work/collector/bellwick.prom
printf '%s ' "${command[@]}" | grep -qF -- "--output $output --mailbox monitor" ||
    fail "the command is not what this test expects: ${command[*]}"

# What systemd makes of its exit code: WARNING (1) and CRITICAL (2) are
# findings (SuccessExitStatus), UNKNOWN (3) fails the run.
successes=" 0 $(sed -n 's/^SuccessExitStatus=//p' "$service") "
# A run traced, where `traced` names the file of its trace; confined as
# systemd starts the unit, where `confined` is set: no capability but those
# CapabilityBoundingSet keeps, and no new privileges.
traced=
confined=
kept=$(sed -n 's/^CapabilityBoundingSet=//p' "$service" | tr 'A-Z ' 'a-z,' | sed 's/cap_/+/g')
[ -n "$kept" ] || fail "no CapabilityBoundingSet in $service"
timer_run() {
    local rc=0 tracer=()
    # The sanitizer's leak check cannot run under ptrace.
    [ -z "$traced" ] || tracer=(env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o "$traced")
    [ -z "$confined" ] || tracer=(setpriv --bounding-set=-all,"$kept" --inh-caps=-all --no-new-privs --)
    "${tracer[@]}" "${command[@]}" >"$work/run.out" 2>"$work/run.err" || rc=$?
    [ "$rc" -eq "$1" ] || { cat "$work/run.out" "$work/run.err" >&2; fail "the run ended with $rc, not $1"; }
    local counted=fails
    [[ $successes == *" $rc "* ]] && counted=succeeds
    [ "$counted" = "$2" ] || fail "systemd would take exit code $rc as a run that $counted"
}

# node_exporter with its textfile collector alone, on a free port; a port
# taken meanwhile is replaced by another.
exporter_pid=
stop_exporter() {
    if [ -n "$exporter_pid" ]; then
        kill "$exporter_pid" 2>/dev/null || true
        wait "$exporter_pid" 2>/dev/null || true
    fi
}
trap 'stop_exporter; stop_standin' EXIT
for _ in 1 2 3; do
    port=$(free_ports 1)
    "$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults --collector.textfile \
        --collector.textfile.directory="$work/collector" >"$work/exporter.log" 2>&1 &
    exporter_pid=$!
    for _ in $(seq 50); do
        grep -q 'Listening on' "$work/exporter.log" && break
        kill -0 "$exporter_pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q 'Listening on' "$work/exporter.log" && break
    stop_exporter
    exporter_pid=
done
[ -n "$exporter_pid" ] || { cat "$work/exporter.log" >&2; fail "prometheus-node-exporter did not start"; }
scrape() { curl -sf --max-time 5 "http://127.0.0.1:$port/metrics"; }
# What the collector read of the file: the scrape's error flag, and the
# check's state as it serves it.
expect_served() {
    local metrics
    metrics=$(scrape) || fail "node_exporter did not answer"
    grep -qx 'node_textfile_scrape_error 0' <<<"$metrics" ||
        fail "the collector could not read the file: $(grep textfile <<<"$metrics")"
    grep -qx "bellwick_check_state $1" <<<"$metrics" ||
        fail "node_exporter serves $(grep '^bellwick_check_state' <<<"$metrics" || echo 'no bellwick_check_state'), not $1"
    for line in "${@:2}"; do
        grep -qxF "$line" <<<"$metrics" || fail "node_exporter serves no '$line'"
    done
}

# The system calls a set of SystemCallFilter's stands for, as
# systemd-analyze expands it.
syscalls_of() {
    local entry
    while read -r entry; do
        case $entry in
            '#'* | '') ;;
            @*) syscalls_of "$entry" ;;
            *) echo "$entry" ;;
        esac
    done < <(systemd-analyze syscall-filter "$1" | tail -n +2)
}
allowed=$(for set in $(sed -n 's/^SystemCallFilter=//p' "$service"); do syscalls_of "$set"; done | sort -u)
families=" $(sed -n 's/^RestrictAddressFamilies=//p' "$service") "
[ -n "$allowed" ] && [ "$families" != "  " ] || fail "no SystemCallFilter or RestrictAddressFamilies in $service"
# What the traced run did that the unit would not let it do.
expect_sandboxed() {
    local used outside family
    used=$(sed -E -e 's/^[0-9]+ +//' -e 's/^<\.\.\. ([a-z0-9_]+) resumed>.*/\1/' -e 's/^([a-z0-9_]+)\(.*/\1/' "$traced" |
           grep -E '^[a-z0-9_]+$' | sort -u)
    [ -n "$used" ] || fail "strace saw no system call"
    outside=$(comm -23 <(echo "$used") <(echo "$allowed"))
    [ -z "$outside" ] || fail "the check makes system calls SystemCallFilter refuses: $outside"
    for family in $(grep -o 'socket(AF_[A-Z0-9]*' "$traced" | sed 's/socket(//' | sort -u); do
        [[ $families == *" $family "* ]] || fail "the check opens $family sockets, which RestrictAddressFamilies refuses"
    done
    if grep -E '(mmap|mprotect)\(.*PROT_WRITE\|PROT_EXEC' "$traced"; then
        fail "the check maps memory writable and executable, which MemoryDenyWriteExecute refuses"
    fi
}

# Every service answering, the mailbox signing in; the DNS of the demo
# domain leads to loopback, which is a WARNING.
traced=$work/trace-answering
timer_run 1 succeeds
expect_sandboxed
traced=
expect_served 1 'bellwick_service_up{service="smtp"} 1' 'bellwick_signin_ok{service="pop3"} 1' \
    'bellwick_dns_answered 1'
[ "$(stat -c %a "$output")" = 644 ] || fail "the file has mode $(stat -c %a "$output")"
[ ! -s "$work/run.out" ] || fail "the run printed: $(cat "$work/run.out")"

# The unit's capabilities are enough for an installation that another
# account owns (a number no account has), whose files the check reads as
# that account would; it changes no owner, so it needs no CAP_CHOWN.
if [ "$(id -u)" -eq 0 ]; then
    chown -R 4242:4242 "$work/server"
    confined=yes
    timer_run 1 succeeds
    confined=
    expect_served 1 'bellwick_service_up{service="smtp"} 1' 'bellwick_signin_ok{service="pop3"} 1'
    chown -R 0:0 "$work/server"
fi

# A collector that reads while the check writes never finds half a file:
# it scrapes over and over while the check writes the file anew.
(for _ in $(seq 15); do "${command[@]}" >/dev/null 2>&1 || true; done) &
writer=$!
scrapes=0
while kill -0 "$writer" 2>/dev/null; do
    metrics=$(scrape) || fail "node_exporter did not answer while the check wrote"
    grep -qx 'node_textfile_scrape_error 0' <<<"$metrics" || fail "the collector read a file half written"
    [ "$(grep -c '^bellwick_check_state ' <<<"$metrics")" = 1 ] || fail "a scrape lacked the check's state"
    scrapes=$((scrapes + 1))
done
wait "$writer"
[ "$scrapes" -ge 5 ] || fail "only $scrapes scrapes while the check wrote"
[ "$(find "$work/collector" -type f | wc -l)" = 1 ] || fail "the checks left files behind: $(ls -a "$work/collector")"

# Every service down: CRITICAL is a finding, written as any other. The
# check looks for the processes that hold the ports, in the sandbox too.
stop_standin
traced=$work/trace-down
timer_run 2 succeeds
expect_sandboxed
traced=
expect_served 2 'bellwick_service_up{service="smtp"} 0' 'bellwick_service_up{service="http"} 0'

# A password file the check may not use: it cannot tell (UNKNOWN), the run
# fails, and the file says why.
chmod 644 "$work/check-password"
timer_run 3 fails
expect_served 3
grep -q '^# BELLWICK UNKNOWN - the password file .* may be read by its group or others' "$output" ||
    fail "the file does not say why: $(head -n 1 "$output")"
if [ "$(id -u)" -eq 0 ]; then
    chmod 600 "$work/check-password"
    chown nobody "$work/check-password"
    timer_run 3 fails
    grep -q "^# BELLWICK UNKNOWN - the password file .* belongs to another account (nobody" "$output" ||
        fail "the file does not say whose the password file is: $(head -n 1 "$output")"
fi
rm "$work/check-password"
timer_run 3 fails
grep -q '^# BELLWICK UNKNOWN - the password file .* cannot be read' "$output" ||
    fail "the file does not say that the password file is missing: $(head -n 1 "$output")"

# Without the collector's folder nothing is written, and the run says why
# in the journal.
rm -rf "$work/collector"
timer_run 3 fails
grep -qF "BELLWICK UNKNOWN - cannot write $output: the folder $work/collector does not exist" "$work/run.out" ||
    fail "the run does not say why it wrote nothing: $(cat "$work/run.out")"
[ ! -e "$work/collector" ] || fail "the check made the collector's folder"

echo "check-timer: node_exporter served every state the timer's command wrote, $scrapes scrapes while it wrote"
