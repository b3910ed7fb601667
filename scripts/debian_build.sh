#!/usr/bin/env bash
# debian_build.sh SUITE TARBALL FOLDER: builds the Debian source package and
# the binary packages from the release tarball as a distribution's build daemon
# does, then checks them, in FOLDER/SUITE/. Needs root.
#
# The build runs in a root of SUITE (scripts/root.sh, list `pkgbuild`) that
# holds build-essential and apt alone, with a throwaway layer over it (an
# overlay mount), so the root stays clean: apt-get build-dep installs the
# Build-Depends of debian/control there, and dpkg-buildpackage builds as a user
# of its own, as sbuild does. Then, over the `pkgcheck` root (lintian and
# autopkgtest), again with a layer of its own: lintian --pedantic checks the
# source package and the binary one, and autopkgtest runs debian/tests against
# the package installed there, with the null virtualisation server, since the
# throwaway layer is already the disposable testbed that the chroot server
# would make.
#
# $ZANDREL_ROOTS_DIR/apt-archives-SUITE keeps the downloaded .debs between runs.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
suite=$1
tarball=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$3/$suite
[ "$(id -u)" -eq 0 ] || { echo "debian_build.sh: needs root" >&2; exit 2; }
name=$(basename "$tarball" .tar.xz)  # zandrel-VERSION
version=${name#zandrel-}

build_root=$("$repo/scripts/root.sh" make "$suite" pkgbuild)
check_root=$("$repo/scripts/root.sh" make "$suite" pkgcheck)
archives=$(dirname "$build_root")/apt-archives-$suite
mkdir -p "$archives/partial"
rm -rf "$out"
mkdir -p "$out/result"
out=$(cd "$out" && pwd)

# The sources: the tarball unpacked, its debian/ folder within. The package is
# native (its version has no Debian revision), so dpkg-source makes the source
# package's tarball of this tree.
tar -xJf "$tarball" -C "$out/result"

# in_layer ROOT LAYER SCRIPT: runs SCRIPT (bash) as root inside ROOT under a
# throwaway overlay in LAYER, with FOLDER/SUITE/result at /result and the
# package cache, in a mount namespace of its own.
in_layer() {
    local root=$1 layer=$2 script=$3
    mkdir -p "$layer/upper" "$layer/work" "$layer/merged"
    unshare -m bash -euo pipefail -c '
        root=$1 layer=$2 result=$3 archives=$4 script=$5
        m=$layer/merged
        mount --make-rprivate /
        mount -t overlay overlay -o "lowerdir=$root,upperdir=$layer/upper,workdir=$layer/work" "$m"
        mount -t proc proc "$m/proc"
        mount --rbind /dev "$m/dev"
        mount --rbind /sys "$m/sys"
        mount -t tmpfs -o mode=1777 tmpfs "$m/tmp"
        mkdir -p "$m/result"
        mount --bind "$result" "$m/result"
        mount --bind "$archives" "$m/var/cache/apt/archives"
        cp /etc/resolv.conf "$m/etc/resolv.conf" 2>/dev/null || true
        exec chroot "$m" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
            DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "$script"
    ' in_layer "$root" "$layer" "$out/result" "$archives" "$script"
}

apt_opts='-o DPkg::Lock::Timeout=900 -o APT::Keep-Downloaded-Packages=true -q'
echo "debian_build.sh: building zandrel $version in a clean $suite root" >&2
in_layer "$build_root" "$out/build-layer" "
    apt-get $apt_opts update >/dev/null
    apt-get $apt_opts -y --no-install-recommends build-dep /result/$name >/result/build-dep.log
    dpkg-query -W -f='\${Package} \${Version}\n' | sort >/result/build-environment.txt
    # The builder, made without the passwd package, which the root lacks.
    echo 'builder:x:2000:2000::/home/builder:/bin/sh' >>/etc/passwd
    echo 'builder:x:2000:' >>/etc/group
    mkdir -p /home/builder && chown builder: /home/builder
    chown -R builder /result
    cd /result/$name
    runuser -u builder -- env DEB_BUILD_OPTIONS=parallel=${DEB_BUILD_JOBS:-$(nproc)} \
        dpkg-buildpackage -us -uc >/result/build.log 2>&1 || { tail -n 80 /result/build.log; exit 1; }
" || { echo "debian_build.sh: the $suite build failed (in $out/result/build.log)" >&2; exit 1; }
rm -rf "$out/build-layer"

echo "debian_build.sh: checking zandrel $version with $suite's lintian and autopkgtest" >&2
status=0
in_layer "$check_root" "$out/check-layer" "
    cd /result
    lintian --version
    lintian --pedantic --display-info --display-experimental --fail-on error,warning \
        zandrel_*.changes >lintian.txt 2>&1 || lintian_status=\$?
    cat lintian.txt
    [ \${lintian_status:-0} -eq 0 ] || { echo 'lintian failed'; exit 1; }
    apt-get $apt_opts update >/dev/null
    autopkgtest --output-dir=/result/autopkgtest ./zandrel_*_\$(dpkg --print-architecture).deb \
        ./$name -- null >autopkgtest.log 2>&1 || { tail -n 60 autopkgtest.log; exit 1; }
    sed -n '/@@@ summary/,\$p' /result/autopkgtest/summary 2>/dev/null || cat /result/autopkgtest/summary
" || status=1
rm -rf "$out/check-layer"
[ $status -eq 0 ] || { echo "debian_build.sh: the $suite checks failed" >&2; exit 1; }
ls "$out"/result/zandrel_*
