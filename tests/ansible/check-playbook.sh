#!/usr/bin/env bash
# Runs the Ansible module with ansible-playbook -c local against two
# installations laid out in WORK, as ./run demo lays one out: the wizard
# copied in beside the demo's files, their services moved to free loopback
# ports. The stand-in answers for one of them; nothing listens for the
# other. Nothing leaves this machine and nothing is downloaded.
#   tests/ansible/check-playbook.sh BOOTWELL BOOTWELL-STANDIN WORK
set -euo pipefail
wizard=$1 standin=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
secret='Ansible-s3cret'
fail() { echo "check-playbook: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/tmp" "$work/home"
# Eight ports nothing listens on, for the two installations.
read -r -a ports <<<"$(python3 -c '
import socket
held = [socket.socket() for _ in range(8)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in held))')"
lay_out() {
    local folder=$work/$1; shift
    mkdir -p "$folder"
    cp -r "$source/tools/demo/." "$folder/"
    cp "$wizard" "$folder/bootwell"
    sed -i -e "s|<port>2525<|<port>$1<|" -e "s|<port>1110<|<port>$2<|" \
           -e "s|<port>16000<|<port>$3<|" -e "s|<port>16080<|<port>$4<|" "$folder/system.cfg"
}
lay_out live "${ports[@]:0:4}"
lay_out silent "${ports[@]:4:4}"

"$standin" "$work/live" >"$work/standin.log" 2>&1 &
standin_pid=$!
trap 'kill "$standin_pid" 2>/dev/null; wait "$standin_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    grep -q '^ready$' "$work/standin.log" && break
    kill -0 "$standin_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '^ready$' "$work/standin.log" || { cat "$work/standin.log" >&2; fail "the stand-in did not start"; }

# Ansible kept to the work folder: no configuration, home, temporary files
# or collections of this machine's account, and no colour in its log.
printf '[defaults]\n' >"$work/ansible.cfg"
export ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_HOME=$work/home ANSIBLE_LOCAL_TEMP=$work/tmp \
       ANSIBLE_REMOTE_TEMP=$work/tmp ANSIBLE_COLLECTIONS_PATH=$work/home/collections \
       ANSIBLE_LIBRARY=$source/ansible/library ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 \
       ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=false ANSIBLE_LOCALHOST_WARNING=false \
       ANSIBLE_INVENTORY_UNPARSED_WARNING=false ANSIBLE_GATHERING=explicit
# The stand-in's DNS server, which holds the demo domain's records.
dns_server=$(sed -n 's/^dns: .* --dns-server \(.*\)$/\1/p' "$work/standin.log")
[ -n "$dns_server" ] || { cat "$work/standin.log" >&2; fail "the stand-in named no DNS server"; }
log=$work/ansible.log
if ! (cd "$work" && ansible-playbook -c local -i localhost, --diff -v "$here/playbook.yml" \
          -e "work=$work" -e "secret=$secret" -e "dns_server=$dns_server") >"$log" 2>&1; then
    cat "$log" >&2
    fail "the playbook failed"
fi

# The diffs were shown, and neither the password nor its digest with them.
digest=$(printf '%s' "$secret" | md5sum | cut -d' ' -f1)
grep -q '{md5}\*\*\*\*\*\*\*\*' "$log" || fail "no masked password digest in the playbook's output"
grep -qF "$digest" "$work/live/userauth.cfg" || fail "userauth.cfg does not hold the password's digest"
if grep -qF -e "$secret" -e "$digest" "$log"; then
    fail "the password or its digest is in the playbook's output ($log)"
fi
echo "check-playbook: check mode, two runs, a refused form and silent services as expected"
