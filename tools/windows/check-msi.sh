#!/usr/bin/env bash
# Checks the Windows Installer package that ./run windows builds beside the
# zip, reading it with msitools as Windows Installer would: the files it
# extracts are the zip's, byte for byte; it installs per machine into the
# folder that the server's ProgPath names (64-bit and 32-bit view), and
# refuses where there is none unless INSTALLDIR is given; each file gets an
# access list of its own that only SYSTEM and Administrators may write; a
# Start-menu shortcut starts bootwell.exe; PATH changes only with
# ADDTOPATH=1; a newer version replaces an older one (the upgrade code of
# bootwell.wxs); Apps and features shows the version and the publisher.
#   tools/windows/check-msi.sh build/windows/bootwell-2.4.0530-x64.msi build/windows/bootwell-2.4.0530-windows-x64.zip
set -euo pipefail
msi=$(realpath "$1")
zip=$(realpath "$2")
wxs=$(realpath "$(dirname "$0")/bootwell.wxs")
fail() { echo "check-msi: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/zip" "$work/msi"
(cd "$work/zip" && cmake -E tar xf "$zip")
msiextract -C "$work/msi" "$msi" >/dev/null
diff -r "$work/zip" "$work/msi" >&2 || fail "the package's files are not the zip's"
shipped=$(cd "$work/zip" && find . -type f | wc -l)

# The rows of TABLE, without the three header lines, tab between columns.
rows() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }
has_row() { rows "$1" | grep -qxF -- "$2" || fail "the table $1 lacks the row: $2"; }
property() { rows Property | awk -F'\t' -v name="$1" '$1 == name {print $2}'; }

# Per machine, 64-bit, and the version the zip's name carries, as numbers.
[ "$(property ALLUSERS)" = 1 ] || fail "the package does not install per machine (ALLUSERS)"
msiinfo suminfo "$msi" | grep -q '^Template: x64;' || fail "the package is not a 64-bit one"
version=$(basename "$zip" | sed -n 's/^bootwell-\(.*\)-windows-x64\.zip$/\1/p')
IFS=. read -r major minor build <<<"$version"
[ "$(property ProductVersion)" = "$((10#$major)).$((10#$minor)).$((10#$build))" ] ||
    fail "ProductVersion $(property ProductVersion) is not $version"
[ "$(property Manufacturer)" = Bellwick ] || fail "the publisher is not Bellwick"
[ -n "$(property ProductName)" ] || fail "the package has no name"

# One upgrade code for every version: an older one is found and removed
# first, a newer one refuses the downgrade.
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/{\1}/p' "$wxs")
[ "$(property UpgradeCode)" = "$upgrade_code" ] || fail "the upgrade code is not bootwell.wxs's $upgrade_code"
rows Upgrade | grep -q "^$upgrade_code		$(property ProductVersion)	.*WIX_UPGRADE_DETECTED$" ||
    fail "older versions are not upgraded"
rows InstallExecuteSequence | grep -q '^RemoveExistingProducts	' || fail "nothing removes the older version"

# The folder: the server's ProgPath in both views, and the launch condition
# that refuses without one (or INSTALLDIR on the command line).
has_row RegLocator $'ServerFolder\t2\tSOFTWARE\\Bellwick\\Server\tProgPath\t16'
has_row RegLocator $'ServerFolder32\t2\tSOFTWARE\\Bellwick\\Server\tProgPath\t0'
has_row AppSearch $'SERVERDIR\tServerFolder'
has_row AppSearch $'SERVERDIR32\tServerFolder32'
has_row CustomAction $'InstallIntoServer\t2099\tINSTALLDIR\t[SERVERDIR]\t'
rows LaunchCondition | grep -q '^Installed OR INSTALLDIR	.*no Bellwick server is installed here' ||
    fail "no launch condition refuses a machine without the server"

# Every file lies in the server's folder or below it, and has the access
# list that lets only SYSTEM and Administrators change it.
files=$(rows File | wc -l)
[ "$files" -eq "$shipped" ] || fail "the File table holds $files files, the zip $shipped"
sddl='D:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)'
for file in $(rows File | cut -f1); do
    rows MsiLockPermissionsEx | grep -qF "	$file	File	$sddl" || fail "$file gets no access list of its own"
done
in_folder=$(rows Directory | awk -F'\t' '{parent[$1] = $2} END {
    for (d in parent) { for (up = d; up != "" && up != "INSTALLDIR"; up = parent[up]); if (up == "INSTALLDIR") print d } }')
for component in $(rows File | cut -f2); do
    directory=$(rows Component | awk -F'\t' -v c="$component" '$1 == c {print $3}')
    grep -qxF "$directory" <<<"$in_folder" || fail "$component installs into $directory, outside the server's folder"
done

# The Start-menu shortcut to the dialog, and its folder removed with it.
rows Shortcut | grep -q $'^WizardShortcut\tBellwickMenu\t[^\t]*\tStartMenu\t\\[INSTALLDIR\\]bootwell.exe\t' ||
    fail "no Start-menu shortcut to bootwell.exe"
has_row Directory $'BellwickMenu\tProgramMenuFolder\tBellwick'
has_row RemoveFile $'BellwickMenu\tStartMenu\t\tBellwickMenu\t2'

# PATH: only the component that ADDTOPATH=1 installs appends the folder,
# and takes it off again on removal.
has_row Environment $'PathEntry\t=-*PATH\t[~];[INSTALLDIR]\tOnPath'
rows Component | grep -q $'^OnPath\t[^\t]*\tINSTALLDIR\t[0-9]*\tADDTOPATH = "1" OR REMOVE = "ALL"\t' ||
    fail "PATH would change without ADDTOPATH=1"
for action in WriteEnvironmentStrings RemoveEnvironmentStrings; do
    rows InstallExecuteSequence | grep -q "^$action	" || fail "$action is not sequenced"
done
for name in INSTALLDIR ADDTOPATH; do
    [[ ";$(property SecureCustomProperties);" == *";$name;"* ]] || fail "$name is not a secure property"
done

echo "check-msi: $(basename "$msi"): the zip's $shipped files, byte for byte, into the server's ProgPath" \
    "(with its launch condition), locked to SYSTEM and Administrators; shortcut, upgrade code and PATH on request"
