#!/usr/bin/python3
# The hands and the stopwatch of bench/desktop.sh inside its headless KWin
# (Plasma 5 or 6): the pointer through KWin's fake-input protocol (the tests'
# fake_input program), the eyes through scripts that report what KWin says of
# its windows back over the session bus.
#   kwin_helper.py FAKE_INPUT place TITLE X Y    the frame's top-left corner at X,Y
#   kwin_helper.py FAKE_INPUT pointer X Y        the pointer there, until KWin says so
#   kwin_helper.py FAKE_INPUT latency TITLE N    N dodges of TITLE: ms from the pointer
#                                                entering it to KWin moving its frame
import json
import os
import subprocess
import sys
import time

from gi.repository import Gio, GLib

NAME, PATH, IFACE = 'org.zandrel.KWinBench', '/org/zandrel/KWinBench', 'org.zandrel.KWinBench1'
XML = f'''<node><interface name="{IFACE}">
  <method name="Answer"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>'''
# The window with a caption, on Plasma 6 (windowList) and 5 (clientList). KWin
# adds " <2>" and a left-to-right mark to a caption that another window has already.
PRELUDE = '''function byTitle(t) {
    var l = typeof workspace.windowList === 'function' ? workspace.windowList() : workspace.clientList();
    for (var i = 0; i < l.length; ++i)
        if (String(l[i].caption).replace(/ <[0-9]+>\\u200e$/, '') === t) return l[i];
    return null;
}
function answer(token, value) {
    callDBus('%s', '%s', '%s', 'Answer', token, JSON.stringify(value === undefined ? null : value));
}
''' % (NAME, PATH, IFACE)


class Kwin:
    def __init__(self, fake_input):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.answers = {}
        self.frames = []  # (arrival, [x, y, w, h]) from the watching script
        node = Gio.DBusNodeInfo.new_for_xml(XML)
        self.bus.register_object(PATH, node.interfaces[0], self._on_call, None, None)
        owned = []
        Gio.bus_own_name_on_connection(self.bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                       lambda *_: owned.append(True), None)
        # A script's call to a name with no owner never arrives.
        self.pump(5, lambda: owned)
        self.token = 0
        self.scripts = []
        self.dir = os.environ.get('XDG_RUNTIME_DIR', '/tmp')
        self.fake = subprocess.Popen([fake_input], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)

    def _on_call(self, conn, sender, path, iface, method, params, invocation):
        token, text = params.unpack()
        if token == 'frame':
            self.frames.append((time.monotonic(), json.loads(text)))
        else:
            self.answers[token] = json.loads(text)
        invocation.return_value(None)

    def pump(self, seconds, until=lambda: False):
        end = time.monotonic() + seconds
        ctx = GLib.MainContext.default()
        while not until() and time.monotonic() < end:
            if not ctx.iteration(False):
                time.sleep(0.0005)
        return until()

    def kwin(self, method, args, reply):
        return self.bus.call_sync('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting', method, args,
                                  GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000, None)

    def load(self, body):
        """Runs BODY in a script of its own; returns its name."""
        self.token += 1
        name = f'zandrel-bench-{os.getpid()}-{self.token}'
        path = os.path.join(self.dir, name + '.js')
        with open(path, 'w') as f:
            f.write(PRELUDE + body)
        self.kwin('loadScript', GLib.Variant('(ss)', (path, name)), '(i)')
        self.bus.call_sync('org.kde.KWin', '/Scripting', 'org.kde.kwin.Scripting', 'start', None,
                           None, Gio.DBusCallFlags.NONE, 5000, None)
        self.scripts.append((name, path))
        return name

    def unload(self, name):
        self.kwin('unloadScript', GLib.Variant('(s)', (name,)), '(b)')

    def ask(self, expression):
        """The value of a JavaScript expression in KWin, or None."""
        token = str(self.token + 1)
        name = self.load(f"answer('{token}', (function () {{ {expression} }})());\n")
        self.pump(5, lambda: token in self.answers)
        self.unload(name)
        return self.answers.pop(token, None)

    def move(self, x, y):
        self.fake.stdin.write(f'move {x} {y}\n')
        self.fake.stdout.readline()

    def close(self):
        for name, path in self.scripts:
            try:
                os.unlink(path)
            except OSError:
                pass
        self.fake.stdin.close()
        self.fake.wait()


def eventually(cond, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.02)
    return False


def frame(k, title):
    return k.ask(f"var c = byTitle({json.dumps(title)}); if (!c) return null;"
                 " var f = c.frameGeometry; return [f.x, f.y, f.width, f.height];")


def place(k, title, x, y):
    def there():
        k.ask(f"var c = byTitle({json.dumps(title)}); if (c) c.frameGeometry = "
              f"{{x: {x}, y: {y}, width: c.frameGeometry.width, height: c.frameGeometry.height}};")
        f = frame(k, title)
        return f is not None and f[0] == x and f[1] == y
    return eventually(there)


def pointer(k, x, y):
    # A new device's first motion can be lost: moved until KWin says it is there.
    def there():
        k.move(x, y)
        return k.ask('return [workspace.cursorPos.x, workspace.cursorPos.y];') == [x, y]
    return eventually(there)


def latency(k, title, runs):
    name = k.load(f'''var c = byTitle({json.dumps(title)});
function report() {{ var f = c.frameGeometry; answer('frame', [f.x, f.y, f.width, f.height]); }}
if (c) {{ c.frameGeometryChanged.connect(report); report(); }}
''')
    if not k.pump(5, lambda: k.frames):
        print(f'no window {title}', file=sys.stderr)
        return False
    for i in range(runs):
        # A pause of 250 ms and a part of 100 that runs through all of them:
        # the pointer enters at moments spread evenly over the tick.
        k.pump((250 + (i * 61) % 100) / 1000)
        before = k.frames[-1][1]
        seen = len(k.frames)
        t0 = time.monotonic()
        k.move(before[0] + before[2] // 2, before[1] + before[3] // 2)
        moved = lambda: any(f[:2] != before[:2] for _, f in k.frames[seen:])
        if not k.pump(2, moved):
            print(f'the target did not dodge from {before}', file=sys.stderr)
            k.unload(name)
            return False
        arrival = next(t for t, f in k.frames[seen:] if f[:2] != before[:2])
        print(f'{(arrival - t0) * 1000:.1f}', flush=True)
    k.unload(name)
    return True


def main():
    fake_input, what, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    k = Kwin(fake_input)
    try:
        if what == 'place':
            ok = place(k, args[0], int(args[1]), int(args[2]))
        elif what == 'pointer':
            ok = pointer(k, int(args[0]), int(args[1]))
        elif what == 'latency':
            ok = pointer(k, 1200, 650) and latency(k, args[0], int(args[1]))
        else:
            print(f'unknown command {what}', file=sys.stderr)
            return 2
    finally:
        k.close()
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
