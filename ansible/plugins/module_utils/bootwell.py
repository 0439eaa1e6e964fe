# What the collection's modules share: the installation's own bootwell on
# the managed host, run with its arguments, and its JSON answer.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os


def wizard(module):
    """The path of the installation's bootwell, or the task failed where there is none to run."""
    path = os.path.join(module.params["path"], "bootwell")
    if not os.access(path, os.X_OK):
        module.fail_json(msg="%s is no bootwell that can be run" % path)
    return path


def run_json(module, arguments, password):
    """bootwell's exit code and JSON answer, the password (if any) given on its standard input, never in its
    arguments; or the task failed with bootwell's own words where it gave no JSON (a refused form, which it names
    on standard error)."""
    rc, out, err = module.run_command(arguments, data=password, cwd=module.params["path"])
    try:
        return rc, json.loads(out)
    except ValueError:
        module.fail_json(msg=err.strip() or "bootwell gave no JSON answer", rc=rc, stdout=out)
