#!/usr/bin/env bash
# The Windows Installer package at work under Wine, in a Wine prefix of its
# own (made here, removed at the end): with the server's registry key set,
# msiexec /i /qn installs into the server's folder, and the installed
# bootwell.com sets up the demo installation there unattended, against the
# Linux stand-in; a higher version (the same files, built here by
# make-msi.sh) replaces it in place, with ADDTOPATH=1 putting the folder on
# PATH; msiexec /x takes away the package's files, shortcut, registry
# values and PATH entry, and leaves the server's files and bootwell-backup\
# as they were. Without the key the package refuses with its message, and
# INSTALLDIR on the command line installs all the same, as does the key in
# the 32-bit view.
#
# Wine does not show the access lists the package sets: its msi.dll has no
# MsiLockPermissionsEx (nor LockPermissions), and its files' access lists
# are emulated. check-msi.sh checks that table instead.
#   tools/windows/check-msi-wine.sh PACKAGE.msi STANDIN WORK
set -euo pipefail
msi=$(realpath "$1")
standin=$2
work=$3
here=$(realpath "$(dirname "$0")")
fail() { echo "check-msi-wine: $*" >&2; exit 1; }
# free_ports, start_standin and stop_standin
source "$here/../../tests/support/installation.sh"

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
export WINEPREFIX=$work/prefix WINEDEBUG=-all
cleanup() {
    stop_standin
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -p || true

windows_path() { winepath -w "$1" 2>/dev/null; }
registry() { wine reg "$@" 2>/dev/null | tr -d '\r'; }
# The value NAME of KEY in the 64-bit view, empty where there is none.
value() { registry query "$1" /v "$2" /reg:64 | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
server_key='HKLM\SOFTWARE\Bellwick\Server'
bootwell_key='HKLM\SOFTWARE\Bellwick\bootwell'
uninstall_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
# msiexec ACTION PACKAGE LOG [PROPERTY=VALUE...]: silent, with a verbose
# log (read as text whatever its encoding); its exit code is msiexec's.
msiexec() {
    local action=$1 package=$2 log=$3 rc=0
    shift 3
    wine msiexec "$action" "$(windows_path "$package")" /qn /l*v "$(windows_path "$work/$log.raw")" "$@" \
        >/dev/null 2>&1 || rc=$?
    if [ -f "$work/$log.raw" ]; then
        if [ "$(head -c 2 "$work/$log.raw" | od -An -tx1 | tr -d ' ')" = fffe ]; then
            iconv -f UTF-16 -t UTF-8 "$work/$log.raw" | tr -d '\r' >"$work/$log"
        else
            tr -d '\r' <"$work/$log.raw" >"$work/$log"
        fi
        rm "$work/$log.raw"
    fi
    return "$rc"
}
product_code() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" {print $2}'; }

# The package's files, as it holds them, and a higher version of it.
msiextract -C "$work/shipped" "$msi" >/dev/null
shipped=$(cd "$work/shipped" && find . -type f | sed 's|^\./||' | sort)
version=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductVersion" {print $2}')
IFS=. read -r major minor build <<<"$version"
higher=$major.$minor.$((build + 1))
"$here/make-msi.sh" "$work/shipped" "$higher" "$work/higher.msi"
highest=$major.$minor.$((build + 2))
"$here/make-msi.sh" "$work/shipped" "$highest" "$work/highest.msi"

# The server as its installer leaves it: the demo installation's files in
# C:\Program Files\Bellwick\server, its services at free loopback ports,
# and the key that names the folder, in the 64-bit view.
server_windows='C:\Program Files\Bellwick\server'
server=$WINEPREFIX/drive_c/Program\ Files/Bellwick/server
mkdir -p "$server"
cp -r "$here/../demo/." "$server/"
read -r smtp pop3 admin http <<<"$(free_ports 4)"
sed -i -e "s|<port>2525<|<port>$smtp<|" -e "s|<port>1110<|<port>$pop3<|" \
       -e "s|<port>16000<|<port>$admin<|" -e "s|<port>16080<|<port>$http<|" "$server/system.cfg"
registry add "$server_key" /v ProgPath /t REG_SZ /d "$server_windows" /f /reg:64 >/dev/null
path_before=$(value "$environment_key" PATH)
# What of the folder is the server's (each file with its digest), to be
# found unchanged after the package's removal.
server_files() { (cd "$server" && find . -type f -exec sha256sum {} + | sort -k2); }

# Installed silently into the server's folder, file for file what the
# package holds; in Apps and features with its version and publisher.
msiexec /i "$msi" install.log || fail "msiexec /i failed with $?: $work/install.log"
for file in $shipped; do
    cmp -s "$work/shipped/$file" "$server/$file" || fail "$file is not installed in $server_windows"
done
code=$(product_code "$msi")
[ "$(value "$uninstall_key\\$code" DisplayVersion)" = "$version" ] || fail "Apps and features lacks version $version"
[ "$(value "$uninstall_key\\$code" Publisher)" = Bellwick ] || fail "Apps and features names no publisher"
[ "$(value "$bootwell_key" InstallDir)" = "$server_windows\\" ] || fail "the folder it went to is not kept"
# Windows puts it in every user's Start menu (ALLUSERS=1); Wine's msi.dll
# in the installing user's.
shortcut=$(find "$WINEPREFIX/drive_c/ProgramData" "$WINEPREFIX/drive_c/users" -path '*/Programs/Bellwick/*.lnk')
[ -n "$shortcut" ] || fail "no shortcut in the Start menu's Bellwick folder"
[ "$(value "$environment_key" PATH)" = "$path_before" ] || fail "PATH changed without ADDTOPATH=1"

# The installed console form sets up the demo installation unattended, as
# the zip's does, and keeps the files it changed in bootwell-backup\.
start_standin "$standin" "$server" "$work/standin.log"
trap cleanup EXIT
rc=0
echo demo-password | wine "$server/bootwell.com" --unattended --mailbox admin --domain example.com \
    --dns-server "$standin_dns" >"$work/demo.txt" 2>&1 || rc=$?
stop_standin
[ "$rc" -eq 0 ] || { cat "$work/demo.txt" >&2; fail "the installed bootwell.com ended with $rc"; }
grep -q 'admin@example.com' "$work/demo.txt" || fail "the report names no mailbox: $work/demo.txt"
grep -q 'example.com' "$server/domain.cfg" || fail "domain.cfg holds no example.com"
[ -n "$(ls "$server/bootwell-backup")" ] || fail "the run kept nothing in bootwell-backup"
kept=$(server_files | grep -v " \./\(${shipped//$'\n'/\\|}\)$")

# A higher version replaces it in place, here putting the folder on PATH.
msiexec /i "$work/higher.msi" upgrade.log ADDTOPATH=1 || fail "the upgrade failed with $?: $work/upgrade.log"
[ -z "$(value "$uninstall_key\\$code" DisplayVersion)" ] || fail "version $version is still installed"
higher_code=$(product_code "$work/higher.msi")
[ "$(value "$uninstall_key\\$higher_code" DisplayVersion)" = "$higher" ] || fail "version $higher is not installed"
for file in $shipped; do
    cmp -s "$work/shipped/$file" "$server/$file" || fail "$file is not in $server_windows after the upgrade"
done
[[ ";$(value "$environment_key" PATH);" == *";$server_windows\\;"* ]] || fail "ADDTOPATH=1 did not add the folder to PATH"
# The next upgrade keeps the folder on PATH without being told again.
msiexec /i "$work/highest.msi" upgrade-again.log || fail "the second upgrade failed with $?: $work/upgrade-again.log"
highest_code=$(product_code "$work/highest.msi")
[ "$(value "$uninstall_key\\$highest_code" DisplayVersion)" = "$highest" ] || fail "version $highest is not installed"
[ -z "$(value "$uninstall_key\\$higher_code" DisplayVersion)" ] || fail "version $higher is still installed"
[[ ";$(value "$environment_key" PATH);" == *";$server_windows\\;"* ]] || fail "the upgrade took the folder off PATH"

# Removed: the package's files, shortcut, values and PATH entry go; the
# server's files, its key and bootwell-backup\ stay as they were.
msiexec /x "$work/highest.msi" remove.log || fail "msiexec /x failed with $?: $work/remove.log"
for file in $shipped; do
    [ ! -e "$server/$file" ] || fail "$file is left after the removal"
done
[ ! -e "$server/licences" ] || fail "licences\\ is left after the removal"
[ "$(server_files)" = "$kept" ] || fail "the removal changed the server's files or bootwell-backup"
[ ! -e "$shortcut" ] && [ ! -e "$(dirname "$shortcut")" ] || fail "the Start menu's shortcut or folder is left"
! registry query "$bootwell_key" /reg:64 >/dev/null || fail "$bootwell_key is left: $(registry query "$bootwell_key" /s /reg:64)"
[ "$(value "$server_key" ProgPath)" = "$server_windows" ] || fail "the server's key lost ProgPath"
# (Wine's msi.dll leaves the separator it had put before the folder, at
# each removal: the old versions' in the upgrades too.)
path_after=$(value "$environment_key" PATH)
[ "$(sed 's/;*$//' <<<"$path_after")" = "$path_before" ] || fail "PATH is not as it was: $path_after, before $path_before"
[ -z "$(value "$uninstall_key\\$highest_code" DisplayVersion)" ] || fail "Apps and features still lists it"

# Without the server's key it refuses, saying why, and installs nothing;
# INSTALLDIR on the command line names the folder instead.
registry delete "$server_key" /f /reg:64 >/dev/null
rc=0
msiexec /i "$msi" refuse.log || rc=$?
# 1603, a fatal error, as Wine hands a Linux exit code on: its low byte.
[ "$rc" -eq $((1603 % 256)) ] || fail "without a server msiexec /i ended with $rc, not 1603 (a fatal error)"
# Windows writes the launch condition's message into the log (and shows it
# where there is a user interface); Wine's msi.dll only shows it in a
# message box, so here the log shows the launch conditions failing, and
# check-msi.sh checks the message in the package.
grep -q 'LaunchConditions. Return value [^1]' "$work/refuse.log" || fail "it was not the launch condition that refused"
[ ! -e "$server/bootwell.com" ] || fail "the refused install left bootwell.com"
elsewhere=$WINEPREFIX/drive_c/Mail/Bellwick
mkdir -p "$elsewhere"
msiexec /i "$msi" elsewhere.log 'INSTALLDIR=C:\Mail\Bellwick\' || fail "INSTALLDIR= failed with $?: $work/elsewhere.log"
cmp -s "$work/shipped/bootwell.com" "$elsewhere/bootwell.com" || fail "INSTALLDIR= did not install there"
msiexec /x "$msi" elsewhere-remove.log || fail "msiexec /x failed with $?: $work/elsewhere-remove.log"
[ ! -e "$elsewhere/bootwell.com" ] || fail "the removal left bootwell.com in C:\\Mail\\Bellwick"
# A 32-bit installer of the server writes its key in the 32-bit view, where
# the wizard looks first: the package finds it there too.
mkdir -p "$elsewhere"  # (the removal took the folder, empty but for the package's files)
registry add "$server_key" /v ProgPath /t REG_SZ /d 'C:\Mail\Bellwick' /f /reg:32 >/dev/null
msiexec /i "$msi" view32.log || fail "msiexec /i with the 32-bit key failed with $?: $work/view32.log"
cmp -s "$work/shipped/bootwell.com" "$elsewhere/bootwell.com" || fail "the 32-bit view's ProgPath was not found"
msiexec /x "$msi" view32-remove.log || fail "msiexec /x failed with $?: $work/view32-remove.log"

echo "check-msi-wine: $(basename "$msi") installs into the server's folder, runs the demo there, upgrades to" \
    "$higher and $highest in place (PATH on request, kept) and leaves the server's files and backups on removal; without the" \
    "server it refuses, unless INSTALLDIR names the folder"
