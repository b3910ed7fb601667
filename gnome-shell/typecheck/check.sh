#!/usr/bin/env bash
# check.sh VERSION SOURCE_DIR WORK_DIR: type-checks the ES-module extension
# (extension.js and service.js in SOURCE_DIR/gnome-shell) with TypeScript against
# the typings of GNOME Shell VERSION and of the libraries it brings (Meta,
# Clutter, St, Shell, Gio...), pinned in gnome-VERSION/package-lock.json beside
# this script. The typings are installed with `npm ci` into WORK_DIR/gnome-VERSION,
# again only when the lock file changed; npm's cache is kept in WORK_DIR too.
# Exits 77 (skipped) when node or npm is missing.
set -euo pipefail
version=$1 source=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
pins=$here/gnome-$version
dir=$work/gnome-$version
for tool in node npm; do
    if ! command -v $tool >/dev/null; then
        echo "SKIPPED: $tool is not installed"
        exit 77
    fi
done

if [ ! -f "$pins/package-lock.json" ]; then
    echo "No typings are pinned for GNOME $version: gnome-$version/package-lock.json is missing."
    exit 1
fi

mkdir -p "$dir"
if ! cmp -s "$pins/package-lock.json" "$dir/installed.lock"; then
    rm -rf "$dir/node_modules" "$dir/installed.lock"
    cp "$pins/package.json" "$pins/package-lock.json" "$dir/"
    (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --cache "$work/npm-cache" >npm.log 2>&1) || {
        cat "$dir/npm.log"
        echo "npm ci failed for the GNOME $version typings"
        exit 1
    }
    cp "$pins/package-lock.json" "$dir/installed.lock"
fi

# The Shell's globals (global, imports) and every gi:// and resource:// module it
# offers, as the extension sees them at run time.
cat >"$dir/env.d.ts" <<'TS'
import '@girs/gjs';
import '@girs/gnome-shell/ambient';
import '@girs/gnome-shell/extensions/global';
TS
cat >"$dir/tsconfig.json" <<JSON
{
  "compilerOptions": {
    "allowJs": true,
    "checkJs": true,
    "noEmit": true,
    "noImplicitAny": true,
    "target": "ES2022",
    "module": "ES2022",
    "moduleResolution": "bundler",
    "lib": ["ES2022"],
    "types": [],
    "skipLibCheck": true
  },
  "files": ["env.d.ts", "$source/gnome-shell/extension.js", "$source/gnome-shell/service.js"]
}
JSON
"$dir/node_modules/.bin/tsc" -p "$dir/tsconfig.json" --pretty false
echo "The extension type-checks against GNOME Shell $version."
