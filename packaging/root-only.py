#!/usr/bin/env python3
"""Whether another account than root could replace a program of a package.

    packaging/root-only.py deb|rpm PACKAGE [--collection FILE] [PATH...]

Walks, through the package's own listing (the owners and modes it installs
with, not those of whoever unpacked it), every executable file the package
installs, each PATH (what a unit or a plugin link starts), and with
--collection the program the Ansible modules start unless told otherwise:
each symbolic link on the way is followed, and each folder on the way and
the file itself must be root's and writable by no group and no other
account. A folder the package does not hold is the distribution's (the RPM
leaves /usr and /usr/lib to the filesystem package), but the folder a
program lies in must be the package's own, so that no account made it
before the package came. One line for each fault, and exit 1; else the
programs walked, each with the file it reaches.
"""

import io
import re
import stat
import subprocess
import sys
import tarfile

import yaml

# More hops than this is a loop, as the kernel counts them.
MAX_LINKS = 40


class Entry:
    def __init__(self, kind, mode, owner, group, target=None):
        self.kind = kind  # "d", "f" or "l"
        self.mode = mode
        self.owner = owner  # "root" only where every name of the owner says so
        self.group = group
        self.target = target


def tar_path(name):
    """The path a member of a .deb's tree is installed at."""
    name = name[2:] if name.startswith("./") else name
    return "/" + name.rstrip("/") if name not in ("", ".") else "/"


def deb_entries(package):
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], check=True, capture_output=True).stdout
    entries = {}
    hard = []
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        for member in tar:
            path = tar_path(member.name)
            # dpkg gives the file to the account the name says where it
            # exists, else to the number: both must be root's.
            owner = "root" if member.uid == 0 and member.uname in ("root", "") else (
                "%s (uid %d)" % (member.uname, member.uid) if member.uname else "uid %d" % member.uid)
            group = member.gname or str(member.gid)
            if member.isdir():
                entries[path] = Entry("d", member.mode, owner, group)
            elif member.issym():
                entries[path] = Entry("l", member.mode, owner, group, member.linkname)
            elif member.islnk():
                hard.append((path, tar_path(member.linkname)))
            else:
                entries[path] = Entry("f", member.mode, owner, group)
    for path, to in hard:
        entries[path] = entries[to]
    return entries


def rpm_entries(package):
    listing = subprocess.run(
        ["rpm", "-qp", "--queryformat",
         "[%{FILEMODES}|%{FILEUSERNAME}|%{FILEGROUPNAME}|%{FILENAMES}|%{FILELINKTOS}\n]", package],
        check=True, capture_output=True, text=True).stdout
    entries = {}
    for line in listing.splitlines():
        mode, owner, group, path, target = line.split("|")
        mode = int(mode)
        kind = "d" if stat.S_ISDIR(mode) else "l" if stat.S_ISLNK(mode) else "f"
        entries[path.rstrip("/") or "/"] = Entry(kind, stat.S_IMODE(mode), owner, group, target or None)
    return entries


def module_defaults(collection):
    """Each module's name and the program it starts unless told otherwise."""
    defaults = []
    with tarfile.open(collection) as tar:
        for member in tar:
            match = re.fullmatch(r"plugins/modules/(\w+)\.py", member.name)
            if not match:
                continue
            source = tar.extractfile(member).read().decode()
            documentation = yaml.safe_load(re.search(r'DOCUMENTATION = r"""(.*?)"""', source, re.S).group(1))
            option = documentation.get("options", {}).get("wizard", {})
            defaults.append((match.group(1), option.get("default")))
    return defaults


def parent(path):
    return path.rsplit("/", 1)[0] or "/"


def faults_of(entry, path, kind):
    faults = []
    if entry.owner != "root":
        faults.append("%s is installed owned by %s, not root" % (path, entry.owner))
    if entry.mode & 0o022:
        faults.append("%s is installed with mode %04o: group %s or others may write it" % (
            path, entry.mode, entry.group))
    if entry.kind != kind:
        faults.append("%s is no %s" % (path, "folder" if kind == "d" else "file"))
    return faults


def walk(entries, path):
    """The file the path reaches and the faults on the way."""
    faults = []
    root = entries.get("/")
    if root is not None:
        faults += faults_of(root, "/", "d")
    current = "/"
    names = [name for name in path.split("/") if name]
    hops = 0
    while names:
        name = names.pop(0)
        if name == ".":
            continue
        if name == "..":
            current = parent(current)
            continue
        reached = current.rstrip("/") + "/" + name
        entry = entries.get(reached)
        if entry is None:
            if not names:
                return reached, faults + ["%s is not in the package" % reached]
            current = reached
            continue
        if entry.kind == "l":
            hops += 1
            if hops > MAX_LINKS:
                return reached, faults + ["%s: too many symbolic links" % path]
            if entry.target.startswith("/"):
                current = "/"
            names = [part for part in entry.target.split("/") if part] + names
            continue
        faults += faults_of(entry, reached, "d" if names else "f")
        current = reached
    entry = entries[current] if current in entries else None
    if entry is not None and entry.kind == "f" and not entry.mode & 0o111:
        faults.append("%s is not executable" % current)
    if parent(current) not in entries:
        faults.append("%s lies in %s, a folder the package does not hold" % (current, parent(current)))
    return current, faults


def main(arguments):
    kind, package = arguments[0], arguments[1]
    rest = arguments[2:]
    entries = deb_entries(package) if kind == "deb" else rpm_entries(package)
    starts = [(path, path) for path in sorted(p for p, e in entries.items() if e.kind == "f" and e.mode & 0o111)]
    faults = []
    while rest:
        word = rest.pop(0)
        if word == "--collection":
            for module, default in module_defaults(rest.pop(0)):
                if default is None:
                    faults.append("the module %s names no program it starts unless told otherwise" % module)
                else:
                    starts.append(("the module %s's %s" % (module, default), default))
        else:
            starts.append((word, word))
    walked = []
    for said, path in starts:
        reached, found = walk(entries, path)
        faults += ["%s: %s" % (said, fault) for fault in found]
        walked.append("%s -> %s" % (said, reached) if reached != path else said)
    if faults:
        print("\n".join(dict.fromkeys(faults)))
        return 1
    print("\n".join(walked))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
