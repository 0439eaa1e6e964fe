#!/usr/bin/env bash
# Builds the Windows Installer package from the folder that ./run lays out
# for the zip (the stripped programs, libidn2's DLL, README.txt and
# licences\ as licences.list names them), with wixl from msitools:
# bootwell.wxs names the programs, the read-me and everything else the
# package does; the licence notices come from licences.list, as they do for
# the zip, so the two ship the same files.
#   tools/windows/make-msi.sh STAGE VERSION OUTPUT.msi
# VERSION is the project's (2.4.0530); the package's is numeric, as Windows
# Installer compares it: major.minor.build, the build without its leading
# zero (2.4.530), as the programs' version resources have it.
set -euo pipefail
stage=$(realpath "$1")
version=$2
output=$3
here=$(realpath "$(dirname "$0")")
fail() { echo "make-msi: $*" >&2; exit 1; }

[[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || fail "version $version is not major.minor.build"
msi_version=$((10#${BASH_REMATCH[1]})).$((10#${BASH_REMATCH[2]})).$((10#${BASH_REMATCH[3]}))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The licence notices as components of their own under licences\, one file
# each; wixl-heat names them after their paths, so a notice keeps its
# component from build to build.
sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/licences.list" | awk '{print "stage/licences/" $1}' |
    wixl-heat --prefix stage/ --var var.Stage --directory-ref INSTALLDIR --component-group Licences --win64 \
        >"$work/licences.wxs"

# wixl takes the files' paths relative to where it runs (an absolute one
# it does not find): it runs in the work folder, the stage linked in.
ln -s "$stage" "$work/stage"
ln -s "$here/../../resources/windows/bootwell.ico" "$work/bootwell.ico"
rm -f "$output"
output=$(realpath "$output")
(cd "$work" && wixl --arch x64 -D Version="$msi_version" -D Stage=stage -D Win64=yes -D Icon=bootwell.ico \
    -o "$output" "$here/bootwell.wxs" licences.wxs)

# What wixl 0.101 has no element for, written into the tables directly.
query() { msibuild "$output" -q "$1" || fail "the package refused: $1"; }

# Each installed file gets an access list of its own, not the one of the
# server's folder it lies in: SYSTEM and Administrators may change it,
# Users may read and run it, and nobody else anything (protected: nothing
# inherited). Windows Installer 5 (Windows 7 and Server 2008 R2 on) sets it
# as it installs the file.
sddl='D:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)'
query 'CREATE TABLE `MsiLockPermissionsEx` (`MsiLockPermissionsEx` CHAR(72) NOT NULL, `LockObject` CHAR(72) NOT NULL,
       `Table` CHAR(32) NOT NULL, `SDDLText` LONGCHAR NOT NULL, `Condition` CHAR(255)
       PRIMARY KEY `MsiLockPermissionsEx`)'
files=$(msiinfo export "$output" File | tail -n +4 | cut -f1)
n=0
for file in $files; do
    n=$((n + 1))
    query "INSERT INTO \`MsiLockPermissionsEx\` (\`MsiLockPermissionsEx\`, \`LockObject\`, \`Table\`, \`SDDLText\`)
           VALUES ('Lock$n', '$file', 'File', '$sddl')"
done

# PATH is left alone unless ADDTOPATH=1 asks: then the component OnPath is
# installed, and with it the folder is put at the end of the system's PATH
# (=: set, -: taken off on removal, *: the system's, not the user's; [~]
# keeps what PATH held). On removal the condition holds too, so that the
# entry goes whatever the command line says (Wine's msi.dll keeps a
# component whose condition is false).
query "UPDATE \`Component\` SET \`Condition\` = 'ADDTOPATH = \"1\" OR REMOVE = \"ALL\"' WHERE \`Component\` = 'OnPath'"
query 'CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE,
       `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)'
query "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`)
       VALUES ('PathEntry', '=-*PATH', '[~];[INSTALLDIR]', 'OnPath')"

# The properties an administrator sets on the command line reach the
# installing service also where a deployment tool runs the package with
# elevated rights on behalf of a user.
secure=$(msiinfo export "$output" Property | awk -F'\t' '$1 == "SecureCustomProperties" {print $2}')
query "UPDATE \`Property\` SET \`Value\` = '${secure:+$secure;}INSTALLDIR;ADDTOPATH' WHERE \`Property\` = 'SecureCustomProperties'"
