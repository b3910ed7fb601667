#!/usr/bin/env bash
# rpm_check.sh DEB RPM SRPM: checks the RPM and the source RPM that
# packaging/rpm/zandrel.spec built from the release tarball (scripts/rpm_build.sh),
# against the Debian package. rpmlint (with Fedora's settings, packaging/rpmlint.toml)
# finds no error in the spec, the source RPM or the RPM; the RPM holds the same files
# as the Debian package, each with the same mode and, but for the program, which each
# build compiles and strips its own way, the same size, apart from each package's own
# (Debian's copyright, changelog and lintian overrides; the RPM's licence, NEWS and
# rpm's build-id links); it requires the same shared libraries as the Debian
# package's program links and its Depends name, found by rpm itself, and by hand only
# the font; and it carries the Debian package's version and a changelog.
#
# An RPM cannot be installed on a Debian system in a way that means anything (rpm's
# database there is not the system's), so this is what is checked instead.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
deb=$1 rpm=$2 srpm=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shellcheck source=scripts/checks.sh
. "$repo/scripts/checks.sh"
# same_lists WHAT FILE1 FILE2 [NAME1 NAME2]: the lists of the two files are equal (by
# default, FILE1 is the Debian package's, FILE2 the RPM's).
same_lists() { same "$1" "$(cat "$2")" "$(cat "$3")" "${4:-the Debian package}" "${5:-the RPM}"; }

version=$(dpkg-deb -f "$deb" Version)
arch=$(rpm -qp --qf '%{ARCH}' "$rpm")
check "the RPM is zandrel $version, named zandrel-$version-RELEASE.$arch.rpm" \
    [ "$(rpm -qp --qf '%{NAME} %{VERSION}' "$rpm") $(basename "$rpm")" = \
    "zandrel $version $(rpm -qp --qf 'zandrel-%{VERSION}-%{RELEASE}.%{ARCH}' "$rpm").rpm" ]
echo "Built $(basename "$rpm"): $(stat -c %s "$rpm") bytes, $(rpm -qp --qf '%{SIZE}' "$rpm") bytes installed"

# rpmlint's errors fail the test; what it warns of is shown.
status=0
rpmlint -c "$repo/packaging/rpmlint.toml" "$repo/packaging/rpm/zandrel.spec" "$srpm" "$rpm" \
    >"$tmp/rpmlint" 2>&1 || status=$?
echo "rpmlint:"
grep -E ': [EW]: |packages and' "$tmp/rpmlint" | sed 's/^/    /'
check "rpmlint finds no error in the spec, $(basename "$srpm") and $(basename "$rpm")" [ $status -eq 0 ]
check "the source RPM holds the spec and the release tarball" \
    [ "$(rpm -qlp "$srpm" | sort | tr '\n' ' ')" = "zandrel-$version.tar.xz zandrel.spec " ]

# The files, each as "mode size path"; directories aside; the program's size left out.
unsized_program() { awk '$3 == "/usr/bin/zandrel" { $2 = "-" } { print }'; }
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $3, $6 }' | unsized_program |
    grep -v -E ' /usr/share/(doc/zandrel/(copyright|changelog\.gz)|lintian/overrides/zandrel)$' |
    sort -k3 >"$tmp/deb-files"
rpm -qlvp "$rpm" | awk '$1 !~ /^d/ { print $1, $5, $9 }' | unsized_program |
    grep -v -E ' /usr/(share/(licenses/zandrel/LICENSE|doc/zandrel/NEWS)|lib/\.build-id/.*)$' |
    sort -k3 >"$tmp/rpm-files"
same_lists "the RPM holds the Debian package's files, with the same modes and sizes" \
    "$tmp/deb-files" "$tmp/rpm-files"
check "the RPM's licence is LICENSE, marked as the licence" \
    [ "$(rpm -qp --licensefiles "$rpm")" = /usr/share/licenses/zandrel/LICENSE ]
rpm2cpio "$rpm" | (cd "$tmp" && cpio -id --quiet ./usr/share/licenses/zandrel/LICENSE)
check "the licence's text is LICENSE's" cmp -s "$repo/LICENSE" "$tmp/usr/share/licenses/zandrel/LICENSE"

# The libraries: those the Debian package's program links, those rpm found (its
# requirements of a shared object, without the symbol versions), and the Debian
# package's Depends against the packages that hold the linked libraries.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/zandrel >"$tmp/zandrel"
objdump -p "$tmp/zandrel" | awk '$1 == "NEEDED" { print $2 }' | sort >"$tmp/deb-needed"
rpm -qpR "$rpm" | sed -n 's/^\([^()]*\.so[^()]*\)()(64bit)$/\1/p' | sort >"$tmp/rpm-needed"
same_lists "the RPM requires the shared libraries the Debian package's program links" \
    "$tmp/deb-needed" "$tmp/rpm-needed"
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u >"$tmp/depends"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
while read -r lib; do
    dpkg-query -S "*/$multiarch/$lib" 2>/dev/null | sed 's/[:,].*//'
done <"$tmp/deb-needed" | sort -u >"$tmp/owners"
same_lists "the Debian package depends on the packages of exactly those libraries" \
    "$tmp/depends" "$tmp/owners" Depends "the packages of the libraries"
# Besides the libraries and rpm's own features, the one requirement is the font.
rpm -qpR "$rpm" | grep -v -E '^([^()]*\.so[^()]*\(.*\)\(64bit\)|rpmlib\(.*|rtld\(GNU_HASH\))$' \
    >"$tmp/by-hand" || true
check "the RPM requires by hand only the dialog's font, dejavu-sans-fonts" \
    [ "$(cat "$tmp/by-hand")" = dejavu-sans-fonts ]
echo "Requires: $(tr '\n' ' ' <"$tmp/rpm-needed")$(cat "$tmp/by-hand")"

check "the RPM's newest changelog entry is version $version" \
    grep -q -- " - $version-[^ ]*\$" <(rpm -qp --changelog "$rpm" | head -1)

[ $failures -eq 0 ]
