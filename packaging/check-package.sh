#!/usr/bin/env bash
# Checks a built Debian package of bootwell: lintian reports no error, the
# package links its libraries' packages, the dialog lies beside the program
# and only it loads the toolkit, and the program, unpacked into a throw-away
# root, runs there and says the package's version.
#   packaging/check-package.sh build/package/bootwell_2.4.0530-1_amd64.deb
set -euo pipefail
deb=$1
fail() { echo "check-package: $*" >&2; exit 1; }

lintian --fail-on error "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
server=/opt/bellwick/server
wizard=$root$server/bootwell
completion=$root/usr/share/bash-completion/completions/bootwell
manual=$root/usr/share/man/man1/bootwell.1.gz

[ "$(readlink "$root/usr/bin/bootwell")" = "$server/bootwell" ] || fail "/usr/bin/bootwell is no link to $server/bootwell"
# The window beside the program; the program itself loads no toolkit.
[ -x "$root$server/bootwell-dialog" ] || fail "$server/bootwell-dialog is missing"
if objdump -p "$wizard" | grep -q 'NEEDED.*Qt'; then
    fail "$server/bootwell links the toolkit, which only bootwell-dialog needs"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libssl3; do
    [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done

# The package's 2.4.0530-1 is version 2.4, build 0530.
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
expected="bootwell ${upstream%.*} (build ${upstream##*.})"
said=$("$wizard" --version)
[ "$said" = "$expected" ] || fail "--version says '$said', the package is $version"

# Every option --help names is completed and in the manual page.
help=$("$wizard" --help)
page=$(zcat "$manual")
for option in $(grep -o -- '--[a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" "$completion" || fail "bash completion lacks $option"
    grep -qF -- "${option//-/\\-}" <<<"$page" || fail "manual page lacks $option"
done
# What completing the last of these words offers.
complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=(bootwell "$@"); COMP_CWORD=$#; _bootwell; echo "${COMPREPLY[*]}"' \
        _ "$completion" "$@"
}
expect_completion() {
    local expected=$1; shift
    local reply
    reply=$(complete_words "$@")
    [ "$reply" = "$expected" ] || fail "completing 'bootwell $*' offers '$reply', not '$expected'"
}
expect_completion "--open-relay" --open
expect_completion "--unattended --mailbox --domain --open-relay --timeout --dns-server --no-dns --dry-run --json \
--check --undo --help --version" ""
# Each option once, and nothing beside those that stand alone, nor for a value.
expect_completion "--mailbox --domain --open-relay --timeout --dns-server --no-dns --dry-run" \
    --unattended --json --dry-ru=x ""
expect_completion "--domain --open-relay --timeout --dns-server --no-dns --dry-run --json" --unattended --mailbox=admin ""
expect_completion "--mailbox --domain --password-file --dns-server --no-dns --timeout --warning --critical --cert-days \
--json --prometheus" --check ""
expect_completion "" --unattended --mailbox ""
expect_completion "" --unattended --timeout ""
for alone in --undo --help -h --version; do
    expect_completion "" "$alone" ""
    expect_completion "" "$alone" --
done
expect_completion "" --unattended --json --json

echo "check-package: $(basename "$deb"): lintian, libraries, --version, --help, completion and manual page fine"
