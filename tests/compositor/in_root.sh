#!/usr/bin/env bash
# The GNOME Shell and KWin end-to-end tests in a root of another Debian
# release (scripts/root.sh, package list `desktop`), built there by that
# release's compiler with warnings as errors.
#
#   in_root.sh build SUITE SOURCE_DIR BUILD_DIR JOBS
#       makes the root if it is not there yet, and configures and builds
#       SOURCE_DIR in BUILD_DIR inside it
#   in_root.sh run SUITE SOURCE_DIR BUILD_DIR TEST_BINARY [ARG...]
#       runs one test binary of that build inside the root
#
# SOURCE_DIR and BUILD_DIR are seen inside at the same paths. The roots are
# those of $ZANDREL_ROOTS_DIR, else of $ZANDREL_ROOTS_DEFAULT. Making a root
# needs root; without it the step exits 77, which CTest reports as skipped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root_sh=$here/../../scripts/root.sh

[ $# -ge 5 ] || { echo "usage: in_root.sh build|run SUITE SOURCE_DIR BUILD_DIR JOBS|TEST..." >&2; exit 2; }
what=$1 suite=$2 source=$3 build=$4
shift 4
export ZANDREL_ROOTS_DIR=${ZANDREL_ROOTS_DIR:-${ZANDREL_ROOTS_DEFAULT:-$build/../roots}}
list=desktop

if [ "$(id -u)" -ne 0 ]; then
    echo "in_root.sh: the roots of other Debian releases need root (mmdebstrap, unshare, chroot); skipped" >&2
    exit 77
fi
mkdir -p "$build"
binds=(--bind "$source" --bind "$build")

case $what in
build)
    jobs=$1
    # A root that cannot be made (no mirror, no network) fails here, and
    # with it every test that needs the root.
    "$root_sh" make "$suite" "$list" >/dev/null
    # shellcheck disable=SC2016  # the inner shell expands its own arguments
    exec "$root_sh" run "$suite" "$list" "${binds[@]}" -- sh -c '
        set -e
        cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DZANDREL_ROOT_TESTS=OFF >"$2/configure.log" 2>&1 ||
            { cat "$2/configure.log"; exit 1; }
        cmake --build "$2" -j "$3"' sh "$source" "$build" "$jobs"
    ;;
run)
    # A network namespace of its own as well: the X servers' abstract sockets
    # are the network namespace's, and XWayland in every root takes display :0.
    exec "$root_sh" run "$suite" "$list" "${binds[@]}" \
        --env "LSAN_OPTIONS=suppressions=$source/tests/lsan.supp" -- unshare --net "$@"
    ;;
*)
    echo "in_root.sh: no step named $what" >&2
    exit 2
    ;;
esac
