#!/usr/bin/env bash
# Runs the modules of the collection bellwick.server, installed from its
# file as the README installs it, with ansible-playbook -c local against two
# installations laid out in WORK from the demo's files, their services moved
# to free loopback ports. The modules run BOOTWELL on each, as they run the
# installed wizard: none lies in the installations, so a task that did not
# name its installation would find neither. The stand-in answers for one of
# them; nothing listens for the other. Nothing leaves this machine and
# nothing is downloaded.
#   tests/ansible/check-playbook.sh BOOTWELL BOOTWELL-STANDIN COLLECTION WORK
set -euo pipefail
wizard=$1 standin=$2 collection=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
secret='Ansible-s3cret'
fail() { echo "check-playbook: $*" >&2; exit 1; }
source "$source/tests/support/installation.sh"

rm -rf "$work"
mkdir -p "$work/tmp" "$work/home"
# Eight ports nothing listens on, for the two installations.
read -r -a ports <<<"$(free_ports 8)"
lay_out "$work/live" "$wizard" "${ports[@]:0:4}"
lay_out "$work/silent" "$wizard" "${ports[@]:4:4}"
rm "$work/live/bootwell" "$work/silent/bootwell"
start_standin "$standin" "$work/live" "$work/standin.log"

# Ansible kept to the work folder: no configuration, home, temporary files
# or collections of this machine's account, and no colour in its log.
printf '[defaults]\n' >"$work/ansible.cfg"
export ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_HOME=$work/home ANSIBLE_LOCAL_TEMP=$work/tmp \
       ANSIBLE_REMOTE_TEMP=$work/tmp ANSIBLE_COLLECTIONS_PATH=$work/collections \
       ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 \
       ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=false ANSIBLE_LOCALHOST_WARNING=false \
       ANSIBLE_INVENTORY_UNPARSED_WARNING=false ANSIBLE_GATHERING=explicit
ansible-galaxy collection install "$collection" -p "$work/collections" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "the collection did not install"; }
# The stand-in's DNS server holds the demo domain's records.
dns_server=$standin_dns
# The example play of ansible/examples/ (docs/ansible.md) names the modules as
# the collection has them.
if ! (cd "$source/ansible/examples" &&
      ansible-playbook -i inventory.example example.yml --syntax-check) >"$work/example.log" 2>&1; then
    cat "$work/example.log" >&2
    fail "the example play does not load"
fi
log=$work/ansible.log
if ! (cd "$work" && ansible-playbook -c local -i localhost, --diff -v "$here/playbook.yml" \
          -e "work=$work" -e "secret=$secret" -e "dns_server=$dns_server" -e "wizard=$wizard") >"$log" 2>&1; then
    cat "$log" >&2
    fail "the playbook failed"
fi

# A path is no secret: the modules say so, and Ansible warns of none.
if grep -q 'did not set no_log' "$log"; then
    grep 'did not set no_log' "$log" >&2
    fail "a module leaves no_log unset"
fi
# No warning but the two the modules give on purpose, which the playbook
# asserts (a mailbox that existed, a relay opened): none of Ansible's own
# (a value converted to a string, no_log unset).
warnings=$(grep -c '^\[WARNING\]' "$log" || true)
[ "$warnings" = 2 ] || { grep -A2 '^\[WARNING\]' "$log" >&2; fail "the playbook warns $warnings times, not twice"; }
# The example play, in check mode and then for real, on a domain the live
# installation does not have yet, with the play's DNS server: in check mode
# its check signs in with no mailbox, which the setup task only previewed;
# neither mode warns. The password comes from a file of variables, as a
# vault's would.
printf '[mailservers]\nlocalhost ansible_connection=local ansible_become=false bellwick_path=%s bellwick_wizard=%s\n' \
    "$work/live" "$wizard" >"$work/example-inventory"
(umask 077 && printf 'vault_bellwick_admin_password: "%s"\ndns_server: "%s"\nbellwick_domain: example.org\n' \
    "$secret" "$dns_server" >"$work/example-vars.yml")
for mode in check run; do
    exampleLog=$work/example-$mode.log
    options=(-v -e "@$work/example-vars.yml")
    [ "$mode" = run ] || options+=(--check)
    if ! (cd "$source/ansible/examples" &&
          ansible-playbook -i "$work/example-inventory" example.yml "${options[@]}") >"$exampleLog" 2>&1; then
        cat "$exampleLog" >&2
        fail "the example play failed ($mode)"
    fi
    ! grep -q '^\[WARNING\]' "$exampleLog" || { grep -A2 '^\[WARNING\]' "$exampleLog" >&2; fail "the example play warns ($mode)"; }
    grep -q "\"server\": \"$dns_server\"" "$exampleLog" || fail "the example play did not ask $dns_server ($mode)"
done
python3 - "$work/example-check.log" "$work/example-run.log" <<'PYTHON' || fail "the example's check signed in as it should not, or did not as it should"
import re, sys
# The check task's facts: its sign-ins, none in check mode, two in a run.
for path, expected in zip(sys.argv[1:], (0, 2)):
    found = re.findall(r'"signIn": \[(.*?)\], "state"', open(path).read())
    accepted = found[-1].count('"outcome": "accepted"') if found else -1
    if accepted != expected:
        sys.exit("%s: %d sign-ins accepted, not %d" % (path, accepted, expected))
PYTHON
# The diffs were shown, and neither the password nor its digest with them.
digest=$(printf '%s' "$secret" | md5sum | cut -d' ' -f1)
grep -q '{md5}\*\*\*\*\*\*\*\*' "$log" || fail "no masked password digest in the playbook's output"
grep -qF "$digest" "$work/live/userauth.cfg" || fail "userauth.cfg does not hold the password's digest"
if grep -qF -e "$secret" -e "$digest" "$log" "$work/example-check.log" "$work/example-run.log"; then
    fail "the password or its digest is in the playbook's output ($log)"
fi
echo "check-playbook: setup's check mode, two runs, a refused form and silent services, and the check's facts as expected"
