#!/usr/bin/env bash
# scripts/release.sh [FOLDER]: makes the release tarball zandrel-VERSION.tar.xz
# of the sources and its SHA256SUMS in FOLDER (build-release/ by default).
#
# VERSION is the project's (CMakeLists.txt), and every file that names it must
# agree first (packaging/versions.cmake). The tarball holds the files git
# tracks, as they are in the checkout, under zandrel-VERSION/: no build tree, no
# demonstration folder, nothing git ignores. It is reproducible: the files in
# name order, owned by root, each with the time of the last commit.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$repo/build-release}
cd "$repo"
git rev-parse --git-dir >/dev/null 2>&1 || { echo "release.sh: $repo is not a git checkout" >&2; exit 2; }

version=$(sed -n 's/^project(zandrel VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 2; }
cmake -DSOURCE_DIR="$repo" -DVERSION="$version" -P packaging/versions.cmake

name=zandrel-$version
mkdir -p "$out"
out=$(cd "$out" && pwd)
stamp=$(git log -1 --format=%ct)
# The files of the checkout that git tracks, less those of its own machinery;
# a file deleted but not yet committed is left out.
git ls-files -z | grep -z -v -E '^(\.gitignore|\.ci/.*)$' |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done >"$out/files"
tar --create --null --files-from="$out/files" --transform="s|^|$name/|" \
    --sort=name --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
    --mode='u+rw,go=rX,go-w' --format=gnu |
    xz -9 --threads=1 >"$out/$name.tar.xz.new"
rm -f "$out/files"
mv "$out/$name.tar.xz.new" "$out/$name.tar.xz"
(cd "$out" && sha256sum "$name.tar.xz" >SHA256SUMS)
echo "$out/$name.tar.xz"
