#!/usr/bin/env bash
# packaging/root-only.py, which the package checks trust to find a program
# root runs that another account could replace, against small packages of
# its own: the packages' layout passes, with its links followed, and each
# plant below is named (a folder or the program that another account owns
# or may write, a link out of the package or round in a loop, a module that
# starts a program the package does not hold, an RPM that leaves the
# program's folder to whoever makes it). Owners other than root need
# root to plant; without it those cases are left out and the test says so.
#   tests/packaging/check-root-only.sh WORK
set -euo pipefail
work=$1
here=$(cd "$(dirname "$0")" && pwd)
checker=$here/../../packaging/root-only.py
fail() { echo "check-root-only: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
tree=$work/tree
# The packages' layout in small: the program in a folder of its own, a
# link to it in /usr/bin and among the plugins.
lay_out() {
    rm -rf "$tree"
    mkdir -p "$tree/DEBIAN" "$tree/usr/lib/bootwell" "$tree/usr/bin" "$tree/usr/lib/nagios/plugins"
    printf 'Package: plant\nVersion: 1\nArchitecture: all\nMaintainer: Plant <plant@example.com>\nDescription: plant\n' \
        >"$tree/DEBIAN/control"
    printf '#!/bin/sh\n' >"$tree/usr/lib/bootwell/bootwell"
    chmod 755 "$tree/usr/lib/bootwell/bootwell"
    ln -s /usr/lib/bootwell/bootwell "$tree/usr/bin/bootwell"
    ln -s ../../bootwell/bootwell "$tree/usr/lib/nagios/plugins/check_bellwick"
    find "$tree" -type d -exec chmod 755 {} +
}
# A collection whose one module starts DEFAULT unless told otherwise.
collection() {
    local stage=$work/collection
    rm -rf "$stage"
    mkdir -p "$stage/plugins/modules"
    printf 'DOCUMENTATION = r"""\nmodule: setup\noptions:\n  wizard:\n    type: path\n    default: %s\n"""\n' "$1" \
        >"$stage/plugins/modules/setup.py"
    tar -czf "$work/collection.tar.gz" -C "$stage" plugins
}
# The package of the tree as it is, its owners as they are where root
# builds it, and what the checker says of it.
judge() {
    local owners=(--root-owner-group)
    [ "$(id -u)" -ne 0 ] || owners=()
    dpkg-deb "${owners[@]}" -b "$tree" "$work/plant.deb" >/dev/null
    said=$("$checker" deb "$work/plant.deb" --collection "$work/collection.tar.gz" /usr/bin/bootwell \
           /usr/lib/nagios/plugins/check_bellwick) && rc=0 || rc=$?
}

lay_out
collection /usr/bin/bootwell
judge
[ "$rc" = 0 ] || fail "the sound layout is refused: $said"
for line in /usr/lib/bootwell/bootwell "/usr/bin/bootwell -> /usr/lib/bootwell/bootwell" \
            "/usr/lib/nagios/plugins/check_bellwick -> /usr/lib/bootwell/bootwell" \
            "the module setup's /usr/bin/bootwell -> /usr/lib/bootwell/bootwell"; do
    grep -qxF "$line" <<<"$said" || fail "the sound layout's walk lacks '$line': $said"
done

# Each plant, made in the sound tree, and the fault the checker must name.
plants=(
    "chmod 775 usr/lib/bootwell|/usr/lib/bootwell is installed with mode 0775"
    "chmod 1777 usr/lib/bootwell|/usr/lib/bootwell is installed with mode 1777"
    "chmod 757 usr/lib/bootwell/bootwell|/usr/lib/bootwell/bootwell is installed with mode 0757"
    "chmod 777 usr|/usr is installed with mode 0777"
    "ln -sfn /opt/bellwick/server/bootwell usr/bin/bootwell|/opt/bellwick/server/bootwell is not in the package"
    "ln -sfn /usr/lib/bootwell usr/bin/bootwell|/usr/lib/bootwell is no file"
    "ln -sfn loop usr/bin/loop && ln -sfn loop usr/bin/bootwell|too many symbolic links"
    "collection /opt/bellwick/server/bootwell|the module setup's /opt/bellwick/server/bootwell: /opt/bellwick/server/bootwell is not in the package"
    "collection ''|the module setup names no program it starts"
)
if [ "$(id -u)" -eq 0 ]; then
    plants+=(
        "chown 4242 usr/lib/bootwell|/usr/lib/bootwell is installed owned by uid 4242, not root"
        "chown 4242 usr/lib/bootwell/bootwell|/usr/lib/bootwell/bootwell is installed owned by uid 4242, not root"
        "chown 4242 usr/lib|/usr/lib is installed owned by uid 4242, not root"
    )
else
    echo "check-root-only: not root, so no owner other than root is planted"
fi
for plant in "${plants[@]}"; do
    lay_out
    collection /usr/bin/bootwell
    (cd "$tree" && eval "${plant%%|*}")
    judge
    [ "$rc" = 1 ] || fail "'${plant%%|*}' passed: $said"
    grep -qF -- "${plant#*|}" <<<"$said" || fail "'${plant%%|*}' is not named as '${plant#*|}': $said"
done

# The RPM's listing: the distribution's folders (/usr, /usr/lib) it need not
# hold, but the program's own folder it must, as each %files section says.
rpm_plant() {
    local top=$work/rpm
    rm -rf "$top"
    mkdir -p "$top"
    cat >"$top/plant.rpmbuild" <<RECIPE
Name: plant
Version: 1
Release: 1
Summary: plant
License: none
BuildArch: noarch
%description
plant
%install
mkdir -p %{buildroot}/usr/lib/bootwell %{buildroot}/usr/bin
printf '#!/bin/sh\n' >%{buildroot}/usr/lib/bootwell/bootwell
chmod 755 %{buildroot}/usr/lib/bootwell/bootwell
ln -s ../lib/bootwell/bootwell %{buildroot}/usr/bin/bootwell
%files
/usr/bin/bootwell
$1
RECIPE
    rpmbuild -bb --define "_topdir $top" "$top/plant.rpmbuild" >"$top/build.log" 2>&1 ||
        { cat "$top/build.log" >&2; fail "rpmbuild failed"; }
    said=$("$checker" rpm "$top"/RPMS/noarch/plant-1-1.noarch.rpm /usr/bin/bootwell) && rc=0 || rc=$?
}
rpm_plant $'%dir /usr/lib/bootwell\n/usr/lib/bootwell/bootwell'
[ "$rc" = 0 ] && grep -qxF "/usr/bin/bootwell -> /usr/lib/bootwell/bootwell" <<<"$said" ||
    fail "the sound RPM is refused: $said"
rpm_plants=(
    "/usr/lib/bootwell/bootwell|lies in /usr/lib/bootwell, a folder the package does not hold"
    $'%attr(0775,root,root) %dir /usr/lib/bootwell\n/usr/lib/bootwell/bootwell|/usr/lib/bootwell is installed with mode 0775'
    $'%dir /usr/lib/bootwell\n%attr(-,nobody,root) /usr/lib/bootwell/bootwell|/usr/lib/bootwell/bootwell is installed owned by nobody, not root'
)
for plant in "${rpm_plants[@]}"; do
    rpm_plant "${plant%%|*}"
    [ "$rc" = 1 ] && grep -qF -- "${plant#*|}" <<<"$said" || fail "the RPM with '${plant%%|*}' is not refused as '${plant#*|}': $said"
done
echo "check-root-only: the packages' layout passes; ${#plants[@]} plants in .debs and ${#rpm_plants[@]} in RPMs named"
