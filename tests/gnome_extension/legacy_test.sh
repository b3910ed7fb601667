#!/usr/bin/env bash
# legacy_test.sh LEGACY_CMAKE: the making of the legacy extension turns each
# import form the services may use into the `imports` lookup of the same thing,
# drops `export`, puts the entry point after, and stops at an import it cannot
# turn into a lookup, rather than leaving a statement GNOME 43 cannot parse.
set -euo pipefail
legacy=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

cat >"$tmp/service.js" <<'JS'
import Gio from 'gi://Gio';
import Gtk from 'gi://Gtk?version=4.0';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Button, Icon} from 'resource:///org/gnome/shell/ui/panelMenu.js';
import * as Dialog from 'resource:///org/gnome/shell/ui/components/keyring.js';
// import stays in a comment
export class Service {}
export function helper() {}
const notExported = 'export inside a string';
JS
echo 'function init() {}' >"$tmp/entry.js"
cat >"$tmp/expected.js" <<'JS'
// Made by the build from service.js and legacy/extension.js: edit those.
const Gio = imports.gi.Gio;
imports.gi.versions.Gtk = '4.0';
const Gtk = imports.gi.Gtk;
const Main = imports.ui.main;
const {Button, Icon} = imports.ui.panelMenu;
const Dialog = imports.ui.components.keyring;
// import stays in a comment
class Service {}
function helper() {}
const notExported = 'export inside a string';

function init() {}
JS
cmake -DSERVICE="$tmp/service.js" -DENTRY="$tmp/entry.js" -DOUTPUT="$tmp/extension.js" -P "$legacy"
if ! diff -u "$tmp/expected.js" "$tmp/extension.js"; then
    echo "The legacy script differs from the one expected (- expected, + made)."
    status=1
fi

# Imports with no legacy lookup: each stops the build and leaves no script.
refused=(
    "import {Button as B} from 'resource:///org/gnome/shell/ui/panelMenu.js';"
    "import Foo from './foo.js';"
    "import {"
    "export default class Extension {}"
)
for line in "${refused[@]}"; do
    printf '%s\n' "$line" >"$tmp/bad.js"
    rm -f "$tmp/bad-out.js"
    if cmake -DSERVICE="$tmp/bad.js" -DENTRY="$tmp/entry.js" -DOUTPUT="$tmp/bad-out.js" \
        -P "$legacy" >"$tmp/log" 2>&1 || [ -e "$tmp/bad-out.js" ]; then
        echo "Not refused: $line"
        status=1
    fi
done
exit $status
