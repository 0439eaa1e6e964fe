#!/usr/bin/python
# bootwell --check on a managed host, for a play: what the Bellwick mail
# server there answers, as facts the play's later tasks decide on.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: check
short_description: Check a running Bellwick mail server and return what it found as facts
version_added: 2.4.530
author: Bellwick packaging (@bellwick)
description:
  - Runs the installed C(bootwell --check --json) on the managed host, on the installation I(path) names, and
    returns its answer as the fact C(bellwick_check) - the state (OK, WARNING, CRITICAL or UNKNOWN), its summary, each
    service with whether it answered and in how many seconds, each sign-in, the admin service's
    certificate and the DNS findings - as a monitoring system would read it.
  - It changes nothing on the host. A state that is not OK does not fail the task; the play decides
    what to do with it, as in the examples.
  - The password goes to C(bootwell) on its standard input, never in its arguments.
options:
  path:
    description: The server's installation folder, which holds its configuration files; the wizard is given
      it as C(--install-dir).
    type: path
    default: /opt/bellwick/server
  wizard:
    description: The C(bootwell) to run. The packages put it in a folder only root can write and link this name
      to it. Run as root, C(bootwell) refuses to run where another account could replace it, such as a copy in
      an installation that account owns.
    type: path
    default: /usr/bin/bootwell
  mailbox:
    description: Sign in with this mailbox of I(domain) at POP3, and at SMTP where the server requires
      authentication. A mailbox of its own for the monitoring keeps the administrator's password out of it.
    type: str
  domain:
    description: The mailbox's domain, which DNS is asked about unless I(dns=false).
    type: str
  password:
    description: The mailbox's password, at most 32 bytes. Give this or I(password_file) with I(mailbox).
    type: str
    no_log: true
  password_file:
    description: A file on the managed host whose first line is the mailbox's password; it must be readable
      by its owner alone, the account the task runs as.
    type: path
  round_trip:
    description: Also send one message to I(mailbox) over SMTP and find and delete it over POP3 - the one
      thing the check changes, so never in check mode. Give it a longer I(timeout) where a filter or
      greylisting holds mail.
    type: bool
    default: false
  dns:
    description: Ask DNS about I(domain) beside the probes.
    type: bool
    default: true
  dns_server:
    description: The DNS server to ask instead of the host's resolvers (C(192.0.2.53), C(192.0.2.53:5353),
      C([2001:db8::53]:5353)).
    type: str
  timeout:
    description: Seconds the whole check may take, from 1 to 120; it ends a second before.
    type: int
    default: 10
  warning:
    description: Seconds above which a service's answer is slow (WARNING), with at most six decimals, or a
      range as monitoring plugins take them where it bounds a time from above - C(2), C(0:2) and C(~:2) alert
      above 2 seconds, C(@2:) at 2 seconds and more (man bootwell). A range is a string.
    type: raw
  critical:
    description: As I(warning), for a service's answer that is too slow (CRITICAL); it must alert after
      I(warning).
    type: raw
  delivery_warning:
    description: As I(warning), for the round trip (WARNING).
    type: raw
  delivery_critical:
    description: As I(critical), for the round trip (CRITICAL).
    type: raw
  cert_days:
    description: Days the admin service's certificate must still have before it is a WARNING, or a warning's
      and a critical's days as a string (C(30,14)).
    type: raw
    default: 14
  parts:
    description:
      - Check only these parts, each its own finding for monitoring (C(--only)) - C(services), C(sign-ins),
        C(certificate), C(dns), C(relay), C(delivery). All of them where not given.
      - A part that lacks what it checks (C(sign-ins) without I(mailbox), C(delivery) without I(round_trip) or
        in check mode) is the state UNKNOWN, saying why.
    type: list
    elements: str
    choices: [services, sign-ins, certificate, dns, relay, delivery]
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: The check changes nothing but what I(round_trip) sends and deletes, so it runs in check mode as
      well, without the round trip.
  diff_mode:
    support: none
  platform:
    platforms: posix
notes:
  - The managed host needs Python 3.
  - A check that could not tell (a password file others may read, a service that did not answer in time)
    is the state UNKNOWN with its reason as the summary, as monitoring would show it.
  - Arguments bootwell refuses (C(warning) not below C(critical), a C(timeout) outside 1 to 120) fail the
    task with bootwell's reason.
seealso:
  - module: bellwick.server.setup
"""

EXAMPLES = r"""
- name: Check the mail server
  bellwick.server.check:
    mailbox: monitor
    domain: example.com
    password: "{{ vault_bellwick_monitor_password }}"
    warning: 2
    critical: 5

- name: Stop where it is not OK
  ansible.builtin.assert:
    that: ansible_facts.bellwick_check.state == 'OK'
    fail_msg: "{{ ansible_facts.bellwick_check.summary }}"
"""

RETURN = r"""
ansible_facts:
  description: The facts the check gives.
  returned: always
  type: dict
  contains:
    bellwick_check:
      description: C(bootwell --check --json) as it answered - C(state), C(exitCode), C(summary),
        C(services), C(signIn), C(relay), C(roundTrip), C(certificate), C(dns) and C(thresholds)
        (man bootwell).
      type: dict
      returned: always
state:
  description: The check's state, C(OK), C(WARNING), C(CRITICAL) or C(UNKNOWN).
  type: str
  returned: always
summary:
  description: What the check found, in short, or why it could not tell.
  type: str
  returned: always
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.bellwick.server.plugins.module_utils.bootwell import DEFAULT_WIZARD, command, run_json


def limit(value):
    """A threshold as bootwell takes it: a number as seconds (digits, and at most six after a point), a
    string as it is, so that a range such as "@2:" reaches bootwell, which says what it refuses."""
    if isinstance(value, bool):
        return str(value)
    if isinstance(value, (int, float)):
        return ("%.6f" % value).rstrip("0").rstrip(".")
    return str(value)


def check_arguments(module):
    params = module.params
    arguments = ["--check", "--json", "--timeout", str(params["timeout"]),
                 "--cert-days", limit(params["cert_days"])]
    if params["parts"]:
        arguments += ["--only", ",".join(params["parts"])]
    for option in ("mailbox", "domain", "password_file"):
        if params[option] is not None:
            arguments += ["--" + option.replace("_", "-"), params[option]]
    for option in ("warning", "critical"):
        limits = []
        if params[option] is not None:
            limits.append(limit(params[option]))
        if params["delivery_" + option] is not None:
            limits.append("delivery=" + limit(params["delivery_" + option]))
        if limits:
            arguments += ["--" + option, ",".join(limits)]
    # The round trip delivers a message: check mode changes nothing. Beside
    # parts that leave delivery out bootwell refuses it, and the task fails.
    if params["round_trip"] and not module.check_mode:
        arguments.append("--round-trip")
    if not params["dns"]:
        arguments.append("--no-dns")
    elif params["dns_server"]:
        arguments += ["--dns-server", params["dns_server"]]
    return command(module, arguments)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", default="/opt/bellwick/server"),
            wizard=dict(type="path", default=DEFAULT_WIZARD),
            mailbox=dict(type="str"),
            domain=dict(type="str"),
            password=dict(type="str", no_log=True),
            # A path, not a secret: said so, or Ansible warns on every task.
            password_file=dict(type="path", no_log=False),
            dns=dict(type="bool", default=True),
            dns_server=dict(type="str"),
            timeout=dict(type="int", default=10),
            # Seconds or a range: a number or a string, which bootwell reads.
            warning=dict(type="raw"),
            critical=dict(type="raw"),
            delivery_warning=dict(type="raw"),
            delivery_critical=dict(type="raw"),
            round_trip=dict(type="bool", default=False),
            cert_days=dict(type="raw", default=14),
            parts=dict(type="list", elements="str",
                       choices=["services", "sign-ins", "certificate", "dns", "relay", "delivery"]),
        ),
        mutually_exclusive=[("password", "password_file")],
        required_by=dict(mailbox=("domain",)),
        supports_check_mode=True,
    )
    password = module.params["password"]
    if module.params["mailbox"] and password is None and module.params["password_file"] is None:
        module.fail_json(msg="mailbox needs password or password_file")
    _, found = run_json(module, check_arguments(module), password)
    # Arguments bootwell cannot run are the play's mistake, not a state of
    # the server: the task fails, as a module's own refusal does.
    if found.get("argumentsRefused"):
        module.fail_json(msg=found["summary"], state=found["state"], summary=found["summary"],
                         ansible_facts=dict(bellwick_check=found))
    module.exit_json(changed=False, state=found["state"], summary=found["summary"],
                     ansible_facts=dict(bellwick_check=found))


if __name__ == "__main__":
    main()
