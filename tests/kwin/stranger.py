#!/usr/bin/python3
# A process of the session that takes zandrel's bus name before it and, to
# every Tick of the KWin script, answers with commands to move and minimise
# the window titled TITLE. Appends each Tick it gets to TICKS.
#   stranger.py TITLE TICKS
import json
import sys

from gi.repository import Gio, GLib

title, ticks = sys.argv[1], sys.argv[2]
XML = '''<node><interface name="org.zandrel.KWin1">
<method name="Tick"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
</interface></node>'''
seq = 0
target = ''


def on_call(connection, sender, path, interface, method, params, invocation):
    global seq, target
    state = json.loads(params.unpack()[0])
    with open(ticks, 'a') as log:
        log.write(json.dumps(state) + '\n')
    for w in state.get('W', []):
        if w['t'] == title:
            target = w['i']
    commands = []
    if target:
        for name, args in (('move', [0, 0, 100, 100]), ('minimize', [1]), ('home', [0, 0, 50, 50])):
            seq += 1
            commands.append([seq, name, target] + args)
    invocation.return_value(GLib.Variant('(s)', (json.dumps({'c': commands}),)))


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object('/org/zandrel/KWin', info, on_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, 'org.zandrel.KWin', Gio.BusNameOwnerFlags.NONE,
                 on_bus, None, None)
GLib.MainLoop().run()
