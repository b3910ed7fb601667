#!/usr/bin/env bash
# Debian roots of other releases (Debian 12 "bookworm", 13 "trixie", sid), made
# by mmdebstrap from the mirror that this machine's apt sources name, cached by
# suite and package list, and commands run inside them. Needs root.
#
#   scripts/root.sh make SUITE LIST       makes the root if it is not there yet
#                                         and prints its folder
#   scripts/root.sh run SUITE LIST [--bind DIR[:INSIDE]]... [--env NAME=VALUE]...
#                   [--] COMMAND...       runs COMMAND inside it
#   scripts/root.sh path SUITE LIST       prints the folder it is or would be in
#
# LIST names a package list of scripts/packages.sh: `desktop` is
# zandrel_root_desktop_packages, `build` zandrel_root_build_packages, and so on.
# The roots live in $ZANDREL_ROOTS_DIR (build-roots/ by default), one folder per
# suite and list, named after a hash of both, so that a changed list makes a new
# root. Two calls that make the same root at once make it once.
#
# Inside, a command gets a mount namespace of its own: /proc, the host's /dev and
# /sys, a private /tmp (mode 1777, with /tmp/.X11-unix, which XWayland needs), and
# the folders given with --bind, at the same path unless INSIDE is given. So two
# commands in one root never see each other's sockets or files in /tmp.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/packages.sh
. "$here/packages.sh"

die() {
    echo "root.sh: $*" >&2
    exit 2
}

# The mirror of the host's apt sources: the first deb URI of a .sources file, or
# the first deb line of sources.list. The repository names no mirror host.
host_mirror() {
    local f uri
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        uri=$(awk '/^URIs:/ && !done { print $2; done = 1 }' "$f")
        case $uri in *security*) continue ;; esac
        [ -n "$uri" ] && { echo "$uri"; return; }
    done
    if [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
            /etc/apt/sources.list)
        [ -n "$uri" ] && { echo "$uri"; return; }
    fi
    die "no Debian mirror found in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list"
}

# list_packages LIST: the packages of the list, one a line.
list_packages() {
    local var="zandrel_root_${1}_packages[@]"
    declare -p "zandrel_root_${1}_packages" >/dev/null 2>&1 || die "no package list named $1"
    printf '%s\n' "${!var}"
}

roots_dir() {
    local d=${ZANDREL_ROOTS_DIR:-$here/../build-roots}
    mkdir -p "$d"
    cd "$d" && pwd
}

# root_path SUITE LIST (the list checked first: a die inside the hash's
# command substitution would not stop the script)
root_path() {
    local hash
    declare -p "zandrel_root_${2}_packages" >/dev/null 2>&1 || die "no package list named $2"
    hash=$( { echo "$1"; list_packages "$2" | sort; } | sha256sum | cut -c1-12)
    echo "$(roots_dir)/$1-$2-$hash"
}

# The apt options of a suite: the mirror's sid Release file has expired.
suite_aptopts() {
    case $1 in
    sid | unstable) echo 'Acquire::Check-Valid-Until "false";' ;;
    esac
}

make_root() {
    local suite=$1 list=$2 root
    root=$(root_path "$suite" "$list")
    [ -f "$root/.zandrel-root-done" ] && { echo "$root"; return; }
    [ "$(id -u)" -eq 0 ] || die "making a root needs root"
    command -v mmdebstrap >/dev/null || zandrel_install_missing mmdebstrap
    exec 9>"$root.lock"
    flock 9
    if [ ! -f "$root/.zandrel-root-done" ]; then
        rm -rf "$root" "$root.new"
        local packages opts=() aptopt
        packages=$(list_packages "$list" | paste -sd, -)
        aptopt=$(suite_aptopts "$suite")
        [ -n "$aptopt" ] && opts+=(--aptopt="$aptopt")
        echo "root.sh: making the $suite root with the $list packages in $root" >&2
        mmdebstrap --quiet --variant=apt "${opts[@]}" --include="$packages" \
            "$suite" "$root.new" "$(host_mirror)" >&2
        cp /etc/resolv.conf "$root.new/etc/resolv.conf" 2>/dev/null || true
        [ -n "$aptopt" ] && echo "$aptopt" >"$root.new/etc/apt/apt.conf.d/99zandrel-valid-until"
        touch "$root.new/.zandrel-root-done"
        mv "$root.new" "$root"
    fi
    exec 9>&-
    echo "$root"
}

run_in_root() {
    local suite=$1 list=$2 root binds=() envs=()
    shift 2
    while [ $# -gt 0 ]; do
        case $1 in
        --bind) binds+=("$2"); shift 2 ;;
        --env) envs+=("$2"); shift 2 ;;
        --) shift; break ;;
        *) break ;;
        esac
    done
    [ $# -gt 0 ] || die "run: no command"
    root=$(make_root "$suite" "$list")
    # The mounts are made in a namespace of the command's own and go with it.
    local script='set -e
root=$1; shift
mount --make-rprivate /
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mkdir -p "$root/tmp/.X11-unix" && chmod 1777 "$root/tmp/.X11-unix"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
while [ "$1" != "--" ]; do
    outside=${1%%:*}; inside=${1#*:}
    [ "$inside" = "$1" ] && inside=$outside
    mkdir -p "$root$inside"
    mount --rbind "$outside" "$root$inside"
    shift
done
shift
exec chroot "$root" "$@"'
    local pairs=() b
    for b in "${binds[@]}"; do
        local outside=${b%%:*} rest=""
        [ "$outside" != "$b" ] && rest=":${b#*:}"
        pairs+=("$(cd "$outside" && pwd)$rest")
    done
    exec unshare -m bash -c "$script" root.sh "$root" "${pairs[@]}" -- \
        env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" "${envs[@]}" "$@"
}

case ${1:-} in
make) [ $# -eq 3 ] || die "usage: make SUITE LIST"; make_root "$2" "$3" ;;
path) [ $# -eq 3 ] || die "usage: path SUITE LIST"; root_path "$2" "$3" ;;
run) [ $# -ge 4 ] || die "usage: run SUITE LIST [--bind DIR[:INSIDE]]... [--env N=V]... [--] COMMAND..."
    shift; run_in_root "$@" ;;
*) die "usage: make|path|run SUITE LIST ..." ;;
esac
