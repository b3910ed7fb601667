#!/usr/bin/python3
# The hands and the stopwatch of bench/gnome.sh inside its headless GNOME Shell,
# through the test harness's extension (org.zandrel.Test) on the session bus.
#   gnome_helper.py ready                  waits for the shell and both extensions,
#                                          then prints XWayland's DISPLAY and XAUTHORITY
#   gnome_helper.py harness SECONDS        waits that long at most for the shell and the
#                                          harness, then prints DISPLAY and XAUTHORITY
#   gnome_helper.py served SECONDS         waits that long at most for org.zandrel.Desktop
#   gnome_helper.py crowd N                N small native windows, until SIGTERM
#   gnome_helper.py shown TITLE            waits until a window TITLE has shown
#   gnome_helper.py place TITLE X Y        its frame's top-left corner at X,Y
#   gnome_helper.py pointer X Y            the pointer there
#   gnome_helper.py folded TITLE           waits until zandrel, attached to TITLE, is folded
#   gnome_helper.py messages PID SECONDS   bus messages to or from PID's connections
#   gnome_helper.py latency TITLE N        N dodges of TITLE: ms from the pointer
#                                          entering it to its frame moving
import signal
import sys
import time

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gio, GLib  # noqa: E402

TEST = ('org.zandrel.Test', '/org/zandrel/Test', 'org.zandrel.Test1')
DBUS = ('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus')


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(conn, method, args=None, reply=None, target=TEST):
    name, path, iface = target
    params = GLib.Variant(args[0], args[1]) if args else None
    r = conn.call_sync(name, path, iface, method, params,
                       GLib.VariantType(reply) if reply else None,
                       Gio.DBusCallFlags.NONE, 5000, None)
    return r.unpack() if r else None


def eventually(cond, seconds=30.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if cond():
                return True
        except GLib.Error:
            pass
        time.sleep(0.02)
    return False


def frame(conn, title):
    found, rect, minimized, _above, _focused = call(conn, 'Frame', ('(s)', (title,)),
                                                    '(b(iiii)bbb)')
    return rect if found else None, minimized


def harness_up(conn, seconds):
    return eventually(lambda: call(conn, 'Setup', reply='(ssb)')[2], seconds)


def served(conn, seconds):
    return eventually(lambda: call(conn, 'NameHasOwner', ('(s)', ('org.zandrel.Desktop',)), '(b)',
                                   DBUS)[0], seconds)


def ready(conn):
    return harness_up(conn, 60) and served(conn, 60)


def crowd(count):
    from gi.repository import Gtk
    windows = []
    for i in range(count):
        w = Gtk.Window(title=f'crowd {i}')
        w.set_default_size(80, 60)
        w.show_all()
        windows.append(w)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
    Gtk.main()


def place(conn, title, x, y):
    def there():
        call(conn, 'Place', ('(sii)', (title, x, y)), '(b)')
        rect, _ = frame(conn, title)
        return rect is not None and rect[0] == x and rect[1] == y
    return eventually(lambda: call(conn, 'HasShown', ('(s)', (title,)), '(b)')[0]) and \
        eventually(there)


def pointer(conn, x, y):
    call(conn, 'Pointer', ('(ii)', (x, y)))
    return eventually(lambda: tuple(call(conn, 'Where', reply='(iiu)')[:2]) == (x, y))


def folded(conn, title):
    caption = f'Zandrel -> {title}'
    return eventually(lambda: call(conn, 'Minimized', ('(s)', (caption,)), '(b)')[0] and
                      not call(conn, 'Shown', ('(s)', ('Zandrel',)), '(bs(iiii))')[0])


def messages(conn, pid, seconds):
    names = [n for n in call(conn, 'ListNames', reply='(as)', target=DBUS)[0] if n.startswith(':')]
    mine = set()
    for n in names:
        try:
            if call(conn, 'GetConnectionUnixProcessID', ('(s)', (n,)), '(u)', DBUS)[0] == pid:
                mine.add(n)
        except GLib.Error:
            pass
    if not mine:
        print(f'no connection of process {pid} on the bus', file=sys.stderr)
        return None
    monitor = Gio.DBusConnection.new_for_address_sync(
        Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
        Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    rules = [f"sender='{n}'" for n in mine] + [f"destination='{n}'" for n in mine]
    count = [0]

    # Everything a monitor receives is a copy for it: counted and dropped,
    # except the answer to its own BecomeMonitor.
    def seen(conn, message, incoming):
        if not incoming or message.get_destination() == conn.get_unique_name():
            return message
        if message.get_sender() in mine or message.get_destination() in mine:
            count[0] += 1
        return None
    monitor.add_filter(seen)
    monitor.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
                      'org.freedesktop.DBus.Monitoring', 'BecomeMonitor',
                      GLib.Variant('(asu)', (rules, 0)), None, Gio.DBusCallFlags.NONE, 5000, None)
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    return count[0]


def latency(conn, title, runs):
    for i in range(runs):
        # A pause of 250 ms and a part of 100 that runs through all of them:
        # the pointer enters at moments spread evenly over the tick.
        time.sleep((250 + (i * 61) % 100) / 1000)
        before, _ = frame(conn, title)
        x, y = before[0] + before[2] // 2, before[1] + before[3] // 2
        t0 = time.monotonic()
        call(conn, 'Pointer', ('(ii)', (x, y)))
        while True:
            now, _ = frame(conn, title)
            if now != before:
                break
            if time.monotonic() - t0 > 2:
                print(f'the target did not dodge from {before}', file=sys.stderr)
                return False
            time.sleep(0.001)
        print(f'{(time.monotonic() - t0) * 1000:.1f}', flush=True)
    return True


def main():
    what, args = sys.argv[1], sys.argv[2:]
    if what == 'crowd':
        crowd(int(args[0]))
        return 0
    conn = bus()
    if what in ('ready', 'harness'):
        ok = ready(conn) if what == 'ready' else harness_up(conn, float(args[0]))
        if ok:
            display, xauthority, _ = call(conn, 'Setup', reply='(ssb)')
            print(display, xauthority)
    elif what == 'served':
        ok = served(conn, float(args[0]))
    elif what == 'shown':
        ok = eventually(lambda: call(conn, 'HasShown', ('(s)', (args[0],)), '(b)')[0], 60)
    elif what == 'place':
        ok = place(conn, args[0], int(args[1]), int(args[2]))
    elif what == 'pointer':
        ok = pointer(conn, int(args[0]), int(args[1]))
    elif what == 'folded':
        ok = folded(conn, args[0])
    elif what == 'messages':
        n = messages(conn, int(args[0]), float(args[1]))
        ok = n is not None
        if ok:
            print(n)
    elif what == 'latency':
        ok = latency(conn, args[0], int(args[1]))
    else:
        print(f'unknown command {what}', file=sys.stderr)
        return 2
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
