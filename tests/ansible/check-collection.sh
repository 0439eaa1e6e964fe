#!/usr/bin/env bash
# Checks the collection bellwick.server as its users get it: installed from
# the file ansible-galaxy built, it holds the modules and no more, passes
# ansible-test sanity, and ansible-doc shows each module's documentation.
# ansible-core 2.14 as Debian packs it runs offline only the sanity tests
# that need no virtual environment of their own (the others install their
# requirements with pip): those are left out by name.
#   tests/ansible/check-collection.sh COLLECTION WORK
set -euo pipefail
collection=$1 work=$2
fail() { echo "check-collection: $*" >&2; exit 1; }
needs_pip=(ansible-doc import pep8 pylint runtime-metadata validate-modules yamllint)
modules=(check setup)

rm -rf "$work"
mkdir -p "$work"
# ansible-test takes its targets from git where the collection lies in a
# work tree, as the build folder does: it is installed outside.
installed=$(mktemp -d)
trap 'rm -rf "$installed"' EXIT
mkdir -p "$installed/home"
# Ansible and ansible-test kept to that folder: no configuration, home
# (where ansible-test makes its environments) or collections of this
# machine's account.
printf '[defaults]\n' >"$installed/ansible.cfg"
export HOME=$installed/home ANSIBLE_CONFIG=$installed/ansible.cfg ANSIBLE_HOME=$installed/home/.ansible \
       ANSIBLE_COLLECTIONS_PATH=$installed/collections ANSIBLE_NOCOLOR=1

expected=$(printf '%s\n' FILES.json LICENSE MANIFEST.json README.md meta/runtime.yml \
           plugins/module_utils/bootwell.py "${modules[@]/%/.py}" | sed 's|^\([a-z]*\.py\)$|plugins/modules/\1|' | sort)
held=$(tar -tzf "$collection" | grep -v '/$' | sort)
[ "$held" = "$expected" ] || fail "the collection holds $(diff <(echo "$expected") <(echo "$held") || true)"

ansible-galaxy collection install "$collection" -p "$installed/collections" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "the collection did not install"; }

skipped=()
for test in "${needs_pip[@]}"; do
    skipped+=(--skip-test "$test")
done
# Debian's Python, which ansible-core runs on, whatever else the PATH holds.
if ! (cd "$installed/collections/ansible_collections/bellwick/server" &&
      ansible-test sanity --python-interpreter /usr/bin/python3 --color no "${skipped[@]}") >"$work/sanity.log" 2>&1; then
    cat "$work/sanity.log" >&2
    fail "ansible-test sanity failed"
fi
ran=$(grep -c '^Running sanity test' "$work/sanity.log" || true)
[ "$ran" -ge 20 ] || { cat "$work/sanity.log" >&2; fail "ansible-test ran $ran sanity tests"; }

for module in "${modules[@]}"; do
    doc=$(ansible-doc "bellwick.server.$module" 2>&1) || fail "ansible-doc bellwick.server.$module: $doc"
    grep -q "^> BELLWICK.SERVER.${module^^} " <<<"$doc" || fail "ansible-doc shows no bellwick.server.$module: $doc"
    grep -q '^EXAMPLES:' <<<"$doc" || fail "bellwick.server.$module has no examples: $doc"
    grep -q "bellwick.server.$module:" <<<"$doc" || fail "bellwick.server.$module's examples do not name it: $doc"
done
echo "check-collection: installed, $ran sanity tests passed, ansible-doc shows ${modules[*]}"
