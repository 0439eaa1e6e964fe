# What the collection's modules share: the installed bootwell on the managed
# host, run with its arguments on the installation the task names, and its
# JSON answer.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os

# Where the packages put the wizard: a link into a folder only root can
# write, so that no account that owns an installation can replace the
# program a task runs as root.
DEFAULT_WIZARD = "/usr/bin/bootwell"


def command(module, options):
    """The installed bootwell with these options, working on the installation the task names; or the task failed
    where there is no bootwell to run."""
    wizard = module.params["wizard"]
    if not os.access(wizard, os.X_OK):
        module.fail_json(msg="%s is no bootwell that can be run" % wizard)
    return [wizard] + options + ["--install-dir", module.params["path"]]


def run_json(module, arguments, password):
    """bootwell's exit code and JSON answer, the password (if any) given on its standard input, never in its
    arguments; or the task failed with bootwell's own words where it gave no JSON (a refused form, which it names
    on standard error)."""
    rc, out, err = module.run_command(arguments, data=password, cwd=module.params["path"])
    try:
        return rc, json.loads(out)
    except ValueError:
        module.fail_json(msg=err.strip() or "bootwell gave no JSON answer", rc=rc, stdout=out)
