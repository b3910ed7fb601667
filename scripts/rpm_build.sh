#!/usr/bin/env bash
# rpm_build.sh TARBALL FOLDER: builds the source RPM and the binary RPM from the
# release tarball with packaging/rpm/zandrel.spec (rpmbuild -ba), in FOLDER, and
# prints the paths of both. Debian's rpm has none of the macros that Fedora's
# cmake-rpm-macros and redhat-rpm-config add, so packaging/rpm/stand-in-macros
# supplies them; and no rpm database here holds the BuildRequires, so they are
# not checked (--nodeps): the build's configure step finds what it needs or fails.
# The Packager is the build's, as Fedora's build system sets it ($RPM_PACKAGER).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tarball=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$2
rm -rf "$top"
mkdir -p "$top/SOURCES" "$top/SPECS"
top=$(cd "$top" && pwd)
cp "$tarball" "$top/SOURCES/"
cp "$repo/packaging/rpm/zandrel.spec" "$top/SPECS/"
# The system's macro files, less the user's own (~/.rpmmacros), then the stand-ins.
macros=$(rpm --showrc | sed -n 's/^Macro path: //p' | sed 's/:~\/\.rpmmacros$//')
if ! rpmbuild -ba --nodeps --macros="$macros:$repo/packaging/rpm/stand-in-macros" \
    --define "_topdir $top" --define "packager ${RPM_PACKAGER:-Zandrel maintainers <maintainers@zandrel.example.org>}" --define "_smp_mflags -j${RPM_BUILD_JOBS:-$(nproc)}" \
    "$top/SPECS/zandrel.spec" >"$top/rpmbuild.log" 2>&1; then
    tail -n 60 "$top/rpmbuild.log" >&2
    echo "rpm_build.sh: rpmbuild -ba failed; the whole account is in $top/rpmbuild.log" >&2
    exit 1
fi
ls "$top"/SRPMS/zandrel-*.src.rpm "$top"/RPMS/*/zandrel-[0-9]*.rpm
