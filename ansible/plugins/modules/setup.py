#!/usr/bin/python
# Drives bootwell, the initialise wizard of a Bellwick mail server, on a
# managed host: the installed wizard runs unattended on the installation and
# answers in JSON, which this module turns into Ansible's changed, failed
# and diff.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: setup
short_description: Set up the first mail domain and mailbox of a Bellwick mail server
version_added: 2.4.530
author: Bellwick packaging (@bellwick)
description:
  - Runs the installed C(bootwell --unattended --json) on the managed host, on the installation I(path) names. It creates the
    domain and the mailbox unless the server knows them, and closes or opens the relay (SMTP
    authentication).
  - Each run that changes a file keeps the files as they were in C(bootwell-backup/) of the
    installation, and returns that folder as C(backup); C(bootwell --undo) on the host takes the
    run back.
  - The password goes to the wizard on its standard input, never in its arguments.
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
    description: The mailbox's name, as the wizard takes it (lower case, at most 64 characters).
    type: str
    required: true
  domain:
    description: The mail domain; a domain in Unicode is set up in its ASCII form.
    type: str
    required: true
  password:
    description: The mailbox's password, at most 32 bytes.
    type: str
    required: true
    no_log: true
  update_password:
    description:
      - C(always) sets the password of a mailbox that exists already to I(password) where the one stored is
        another (C(bootwell --update-password)); the stored digest is compared first, so a run with the
        password stored already changes nothing and warns of nothing.
      - C(on_create) gives only a mailbox the run adds its password; one that exists keeps its own, and a
        warning says so.
    type: str
    choices: [always, on_create]
    default: always
  close_relay:
    description: Require SMTP authentication (close the open relay); C(false) leaves it off.
    type: bool
    default: true
  round_trip:
    description: After the sign-ins, send one message to the new mailbox over SMTP, find and delete it over
      POP3, and fail the task where it did not go through within what is left of I(timeout). Check mode sends
      nothing.
    type: bool
    default: false
  require_services:
    description: Fail the task when one of the server's services (SMTP, POP3, admin, web mail) did not answer.
    type: bool
    default: true
  timeout:
    description: Seconds each network stage of the run may take as a whole (the probes of the services at
      once, then the new mailbox's sign-ins at once), from 1 to 120.
    type: int
    default: 120
  dns:
    description: Ask DNS about the domain beside the probes (MX, SPF, DMARC and the reverse names of the
      host's addresses) and return what it holds and the records to publish. Its findings never fail the
      task. Check mode asks no DNS server.
    type: bool
    default: true
  dns_server:
    description: The DNS server to ask instead of the host's resolvers, as an address with an optional
      port (C(192.0.2.53), C(192.0.2.53:5353), C([2001:db8::53]:5353)), for a split-horizon set-up.
    type: str
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: Check mode runs C(bootwell --dry-run), which changes, makes and probes nothing.
  diff_mode:
    support: full
    details: The unified diff of each file the run changed (or would change), with the stored password
      digest masked.
  platform:
    platforms: posix
notes:
  - C(changed) is true when the run changed a file; a second run with the same input changes nothing.
  - A warning says what the run left as it was or turned off, in the wizard's words (its report's
    notes) - that a mailbox that existed kept its password (I(update_password=on_create)), or that
    C(close_relay=false) turned off the authentication the server required.
  - The managed host needs Python 3.
seealso:
  - module: bellwick.server.check
"""

EXAMPLES = r"""
- name: First domain and mailbox, relay closed
  bellwick.server.setup:
    mailbox: admin
    domain: example.com
    password: "{{ vault_bellwick_admin_password }}"

- name: See first what it would change
  bellwick.server.setup:
    mailbox: admin
    domain: example.com
    password: "{{ vault_bellwick_admin_password }}"
  check_mode: true
  diff: true
"""

RETURN = r"""
backup:
  description: The folder that keeps the files the run changed, as they were; null when it changed none.
  type: str
  returned: always
files:
  description: The files the run changed (or in check mode would change).
  type: list
  elements: str
  returned: always
signIn:
  description: How the mailbox the run added signed in at POP3, and at SMTP where the run required
    authentication, each with its outcome (accepted, refused, not-offered, not-understood or
    no-answer); empty when nothing was tried.
  type: list
  elements: dict
  returned: always
relay:
  description: Where the run closed the relay, what SMTP granted a client that did not sign in - C(verdict)
    C(closed), C(relays), C(cannot-tell), C(no-answer), C(not-understood) or C(not-tried); the task fails
    where it C(relays). Null where nothing was asked.
  type: dict
  returned: always
roundTrip:
  description: With I(round_trip), what became of the message - C(outcome) C(delivered) (with C(seconds)),
    C(send-refused), C(not-arrived), C(not-deleted), C(maildrop-busy), C(sign-in-refused), C(no-answer),
    C(not-understood) or C(not-tried); null without it.
  type: dict
  returned: always
dns:
  description: What DNS holds for the domain, each finding with its verdict (ok, missing, wrong or
    cannot-tell), and the records to publish; null when no DNS server was asked.
  type: dict
  returned: always
outcome:
  description: The wizard's own JSON answer, its report among it.
  type: dict
  returned: when the wizard answered
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.bellwick.server.plugins.module_utils.bootwell import DEFAULT_WIZARD, command, run_json


def wizard_arguments(module, dry_run):
    params = module.params
    arguments = [
        "--unattended",
        "--mailbox", params["mailbox"],
        "--domain", params["domain"],
        "--json",
        "--timeout", str(params["timeout"]),
    ]
    if not params["close_relay"]:
        arguments.append("--open-relay")
    if params["update_password"] == "always":
        arguments.append("--update-password")
    if not params["dns"]:
        arguments.append("--no-dns")
    elif params["dns_server"]:
        arguments += ["--dns-server", params["dns_server"]]
    if dry_run:
        arguments.append("--dry-run")
    elif params["round_trip"]:
        arguments.append("--round-trip")
    return command(module, arguments)


def run_wizard(module, dry_run):
    """The wizard's JSON answer, or the task failed with its own message."""
    return run_json(module, wizard_arguments(module, dry_run), module.params["password"])


def section(lines, count, end):
    """The heading and `count` lines that end at `end`, as the report writes a part."""
    return lines[end - count - 1:end]


def why_failed(outcome, require_services):
    """The wizard's own words for what went wrong, or None when nothing did."""
    lines = outcome["report"].rstrip("\n").split("\n")
    silent = [service for service in outcome["services"] if not service["answered"]]
    not_saved = outcome["notSaved"]
    end = len(lines)
    parts = []
    # The report ends with why a service did not answer, and before that
    # why a change was not saved: a heading, a line each.
    if silent:
        if require_services:
            parts.insert(0, section(lines, len(silent), end))
        end -= len(silent) + 2
    if not_saved:
        parts.insert(0, section(lines, len(not_saved), end))
    set_up = (
        outcome["domain"]["outcome"] in ("added", "existed")
        and outcome["mailbox"]["outcome"] in ("added", "existed")
        and outcome["smtpAuthentication"]["written"]
    )
    relay = outcome.get("relay") or {}
    if relay.get("verdict") == "relays":
        parts.append(["system.cfg requires authentication but the running server relays for a client at %s that "
                      "did not sign in: it has not taken the setting yet; restart the server"
                      % relay.get("source", "127.0.0.1")])
    round_trip = outcome.get("roundTrip")
    if round_trip is not None and round_trip["outcome"] != "delivered":
        parts.append(["the round trip to %s ended %s%s" % (round_trip["address"], round_trip["outcome"],
                                                          ": " + round_trip["answer"] if "answer" in round_trip
                                                          else "")])
    if not parts and not set_up:
        # A limit of the domain, or a file that is no configuration file:
        # the report says which.
        parts.append(lines)
    if not parts:
        return None
    return "\n".join("\n".join(part) for part in parts)


def warnings(outcome, update_password):
    """What the run left as it was, or turned off, that the administrator should know."""
    notes = list(outcome.get("notes", []))
    mailbox = outcome["mailbox"]
    # A dry run notes nothing; whether the password would be kept, it says.
    # Asked to update it, a password not changed is the one stored already.
    if (outcome["dryRun"] and mailbox["outcome"] == "existed" and not mailbox["passwordChanged"]
            and update_password == "on_create"):
        notes.append("The mailbox %s@%s exists; its password would not be changed."
                     % (mailbox["name"], outcome["domain"]["name"]))
    return notes


def diffs(outcome, files):
    return [
        {"before_header": change["file"], "after_header": change["file"], "prepared": change["diff"]}
        for change in outcome["changed"]
        if change["file"] in files
    ]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", default="/opt/bellwick/server"),
            wizard=dict(type="path", default=DEFAULT_WIZARD),
            mailbox=dict(type="str", required=True),
            domain=dict(type="str", required=True),
            password=dict(type="str", required=True, no_log=True),
            # A choice, not a secret: said so, or Ansible warns on every task.
            update_password=dict(type="str", choices=["always", "on_create"], default="always", no_log=False),
            close_relay=dict(type="bool", default=True),
            round_trip=dict(type="bool", default=False),
            require_services=dict(type="bool", default=True),
            timeout=dict(type="int", default=120),
            dns=dict(type="bool", default=True),
            dns_server=dict(type="str"),
        ),
        supports_check_mode=True,
    )
    # A real run's JSON has no diffs: in diff mode a dry run comes first,
    # and its diff of each file the real run then changed is returned.
    preview = None
    if module.check_mode or module._diff:
        _, preview = run_wizard(module, dry_run=True)
    if module.check_mode:
        outcome = preview
    else:
        _, outcome = run_wizard(module, dry_run=False)

    files = [change["file"] for change in outcome["changed"]]
    result = dict(changed=bool(files), files=files, backup=outcome["backup"], signIn=outcome.get("signIn", []),
                  relay=outcome.get("relay"), roundTrip=outcome.get("roundTrip"), dns=outcome.get("dns"),
                  outcome=outcome)
    if module._diff and preview is not None:
        result["diff"] = diffs(preview, files)
    for note in warnings(outcome, module.params["update_password"]):
        module.warn(note)
    message = why_failed(outcome, module.params["require_services"])
    if message is not None:
        module.fail_json(msg=message, **result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
