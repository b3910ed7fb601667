# cmake -DSERVICE=service.js -DENTRY=legacy/extension.js -DOUTPUT=extension.js
#       [-DSOURCES="harness.js and legacy/extension.js"] -P legacy.cmake
# Writes the extension.js that GNOME 43 and 44 load: the services, an ES module,
# made a legacy script, followed by the legacy entry point. A legacy script has
# no import or export statements: each import, one to a line, becomes a lookup on
# the `imports` object that names the same thing, and `export` is dropped, since
# the entry point shares the script's scope. Anything else stops the build.
file(READ "${SERVICE}" js)
set(js "\n${js}")
set(name "[A-Za-z_][A-Za-z0-9_]*")
set(shell "resource:///org/gnome/shell")
# import Gio from 'gi://Gio'; import Gtk from 'gi://Gtk?version=4.0';
string(REGEX REPLACE "\nimport (${name}) from 'gi://([A-Za-z0-9]+)';"
       "\nconst \\1 = imports.gi.\\2;" js "${js}")
string(REGEX REPLACE "\nimport (${name}) from 'gi://([A-Za-z0-9]+)\\?version=([0-9.]+)';"
       "\nimports.gi.versions.\\2 = '\\3';\nconst \\1 = imports.gi.\\2;" js "${js}")
# import * as Main from 'resource:///org/gnome/shell/ui/main.js';
# import {A, B} from 'resource:///org/gnome/shell/misc/util.js';
# The names in braces are plain names (`A as B` has no legacy form), so the
# braces' inner group is the second match, and the module's parts follow it.
set(star "\\* as (${name})")
set(braces "({ *${name}( *, *${name})* *})")
string(REGEX REPLACE "\nimport ${star} from '${shell}/([a-z]+)/(${name})\\.js';"
       "\nconst \\1 = imports.\\2.\\3;" js "${js}")
string(REGEX REPLACE "\nimport ${star} from '${shell}/([a-z]+)/([a-z]+)/(${name})\\.js';"
       "\nconst \\1 = imports.\\2.\\3.\\4;" js "${js}")
string(REGEX REPLACE "\nimport ${braces} from '${shell}/([a-z]+)/(${name})\\.js';"
       "\nconst \\1 = imports.\\3.\\4;" js "${js}")
string(REGEX REPLACE "\nimport ${braces} from '${shell}/([a-z]+)/([a-z]+)/(${name})\\.js';"
       "\nconst \\1 = imports.\\3.\\4.\\5;" js "${js}")
if(js MATCHES "\n(import[ {*][^\n]*)")
  message(FATAL_ERROR "${SERVICE}: no legacy lookup for: ${CMAKE_MATCH_1}")
endif()
if(js MATCHES "\nexport default ")
  message(FATAL_ERROR "${SERVICE}: a default export has no place in the legacy script")
endif()
string(REGEX REPLACE "\nexport " "\n" js "${js}")
string(REGEX REPLACE "^\n" "" js "${js}")
file(READ "${ENTRY}" entry)
# The header names the sources to edit: -DSOURCES="a.js and b.js" where they
# are not the extension's own.
if(NOT SOURCES)
  set(SOURCES "service.js and legacy/extension.js")
endif()
file(WRITE "${OUTPUT}.tmp" "// Made by the build from ${SOURCES}: edit those.\n${js}\n${entry}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
