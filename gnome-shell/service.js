// Zandrel's window services inside GNOME Shell. A Wayland client cannot read
// the pointer or move another client's window; the compositor can. This
// module exports one D-Bus interface that offers just that to the zandrel
// program, and puts back a window that the program left moved or minimised
// when the program leaves the bus without doing so itself (a crash, kill -9).
// The watching and dodging stay in the program.
//
// It is written once, as an ES module, for both kinds of extension: GNOME 45
// and later import it as it stands (extension.js beside it); for GNOME 43 and
// 44 the build turns its imports into lookups on the legacy `imports` object
// and puts it in front of legacy/extension.js (see extension.cmake).
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';

const BUS_NAME = 'org.zandrel.Desktop';
const OBJECT_PATH = '/org/zandrel/Desktop';
const ERROR_DENIED = 'org.zandrel.Desktop1.Error.Denied';
const ERROR_FAILED = 'org.zandrel.Desktop1.Error.Failed';
const VERSION = 1;

// A window as the interface describes it: id (0: none), X11 window id (0 for
// a Wayland client), process id, title, frame rectangle (x, y, width, height),
// placement (0 normal, 1 minimised, 2 maximised), always-on-top.
const WINDOW = '(tuus(iiii)ub)';

const IFACE = `<node>
<interface name="org.zandrel.Desktop1">
  <method name="Hello"><arg type="u" direction="out"/></method>
  <method name="Input">
    <arg type="i" direction="out" name="x"/><arg type="i" direction="out" name="y"/>
    <arg type="u" direction="out" name="keys"/>
  </method>
  <method name="WindowAt">
    <arg type="i" direction="in" name="x"/><arg type="i" direction="in" name="y"/>
    <arg type="${WINDOW}" direction="out"/>
  </method>
  <method name="Window">
    <arg type="t" direction="in" name="id"/><arg type="${WINDOW}" direction="out"/>
  </method>
  <method name="Windows"><arg type="a${WINDOW}" direction="out"/></method>
  <method name="Active"><arg type="${WINDOW}" direction="out"/></method>
  <method name="Activate">
    <arg type="t" direction="in" name="id"/><arg type="${WINDOW}" direction="out" name="previous"/>
  </method>
  <method name="Move">
    <arg type="t" direction="in" name="id"/>
    <arg type="i" direction="in" name="x"/><arg type="i" direction="in" name="y"/>
    <arg type="i" direction="in" name="width"/><arg type="i" direction="in" name="height"/>
    <arg type="b" direction="out"/>
  </method>
  <method name="SetMinimized">
    <arg type="t" direction="in" name="id"/><arg type="b" direction="in" name="minimized"/>
    <arg type="b" direction="out"/>
  </method>
  <method name="SetAbove">
    <arg type="t" direction="in" name="id"/><arg type="b" direction="in" name="above"/>
    <arg type="b" direction="out"/>
  </method>
  <method name="Monitors"><arg type="a((iiii)(iiii)bu)" direction="out"/></method>
  <method name="GrabF7"><arg type="b" direction="in" name="grab"/><arg type="b" direction="out"/></method>
  <method name="Guard">
    <arg type="t" direction="in" name="id"/>
    <arg type="i" direction="in" name="x"/><arg type="i" direction="in" name="y"/>
    <arg type="i" direction="in" name="width"/><arg type="i" direction="in" name="height"/>
    <arg type="b" direction="out"/>
  </method>
  <method name="Unguard"><arg type="t" direction="in" name="id"/><arg type="b" direction="out"/></method>
</interface>
</node>`;

// Input() key bits.
const KEY_SHIFT = 1;
const KEY_CONTROL = 2;
const KEY_F7 = 4;
const SHIFT_MASK = 1 << 0;
const CONTROL_MASK = 1 << 2;

// Types for the static check of this file (JSDoc, read by TypeScript).
/**
 * A program on the bus that uses the interface.
 * @typedef {object} Client
 * @property {number} [watch] the watch on its bus name
 * @property {Map<number, number[]>} guards window id -> the frame [x, y, width, height] to put back
 * @property {boolean} f7 whether it asks for F7
 */
/** @typedef {Gio.DBusMethodInvocation} Invocation */
/** @typedef {ReturnType<Meta.Window['get_frame_rect']>} Rectangle */

/** @param {Meta.Window | null} w */
function listed(w) {
    return w && !w.is_override_redirect() && w.get_window_type() !== Meta.WindowType.DESKTOP;
}

/** @param {number} id */
function findWindow(id) {
    if (!id) return null;
    return global.display.list_all_windows().find(w => w.get_id() === id && listed(w)) || null;
}

/** @param {Meta.Window} w */
function xidOf(w) {
    if (w.get_client_type() !== Meta.WindowClientType.X11) return 0;
    const m = /^0x([0-9a-f]+)/i.exec(w.get_description() || '');
    return m ? parseInt(m[1], 16) : 0;
}

/** @param {Meta.Window | null} w */
function describe(w) {
    if (!listed(w)) return [0, 0, 0, '', [0, 0, 0, 0], 0, false];
    const r = w.get_frame_rect();
    let placement = 0;
    if (w.minimized) placement = 1;
    else if (maximizeFlags(w) === Meta.MaximizeFlags.BOTH) placement = 2;
    return [w.get_id(), xidOf(w), Math.max(w.get_pid(), 0), w.get_title() || '',
        [r.x, r.y, r.width, r.height], placement, w.is_above()];
}

// Mutter 49 renamed get_maximized() get_maximize_flags(): ask for the one there is.
/** @param {Meta.Window} w */
function maximizeFlags(w) {
    /** @type {{get_maximize_flags?: () => Meta.MaximizeFlags, get_maximized?: () => Meta.MaximizeFlags}} */
    const window = w;
    return window.get_maximize_flags ? window.get_maximize_flags() : window.get_maximized();
}

// Windows of the active workspace from the top of the stack down.
function stacked() {
    const windows = global.display.list_all_windows().filter(listed);
    return global.display.sort_windows_by_stacking(windows).reverse();
}

/**
 * @param {Meta.Window} w
 * @param {number} x
 * @param {number} y
 * @param {number} width
 * @param {number} height
 */
function place(w, x, y, width, height) {
    const r = w.get_frame_rect();
    if (r.width === width && r.height === height)
        w.move_frame(true, x, y);
    else
        w.move_resize_frame(true, x, y, width, height);
}

// Only the zandrel program may use the interface: the process behind a bus
// name must run one of the executables that metadata.json names.
/** @param {string} sender */
function executableOf(sender) {
    try {
        const reply = Gio.DBus.session.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]),
            new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, 1000, null);
        const [pid] = /** @type {[number]} */ (reply.deepUnpack());
        return GLib.file_read_link(`/proc/${pid}/exe`);
    } catch (e) {
        return null;
    }
}

export class Service {
    /** @param {string[]} allowed the executables that may use the interface */
    constructor(allowed) {
        this._allowed = allowed;
        /** @type {Map<string, Client>} */
        this._clients = new Map();  // bus name -> client
        this._f7Action = 0;
        this._f7Held = false;
        this._f7Timeout = 0;
        this._keyboard = Gio.Settings.new('org.gnome.desktop.peripherals.keyboard');
        this._accelId = global.display.connect('accelerator-activated',
            (/** @type {Meta.Display} */ display, /** @type {number} */ action) => {
            if (action === this._f7Action) this._f7Pressed();
        });
        this._dbus = Gio.DBusExportedObject.wrapJSObject(IFACE, this);
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);
        this._owner = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    destroy() {
        Gio.bus_unown_name(this._owner);
        this._dbus.unexport();
        for (const name of [...this._clients.keys()]) this._forget(name);
        global.display.disconnect(this._accelId);
        this._setGrab(false);
    }

    // --- Clients -----------------------------------------------------------------

    /** @param {Invocation} invocation */
    _client(invocation) {
        const sender = invocation.get_sender();
        let client = this._clients.get(sender);
        if (client) return client;
        const exe = executableOf(sender);
        if (!exe || !this._allowed.includes(exe)) {
            invocation.return_dbus_error(ERROR_DENIED,
                `only the zandrel program may use this interface, not ${exe || sender}`);
            return null;
        }
        client = { guards: new Map(), f7: false };
        client.watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, sender,
            Gio.BusNameWatcherFlags.NONE, null, () => this._forget(sender));
        this._clients.set(sender, client);
        return client;
    }

    // A client that leaves the bus gets its guarded windows put back.
    /** @param {string} sender */
    _forget(sender) {
        const client = this._clients.get(sender);
        if (!client) return;
        this._clients.delete(sender);
        Gio.bus_unwatch_name(client.watch);
        for (const [id, [x, y, width, height]] of client.guards) {
            const w = findWindow(id);
            if (!w) continue;
            if (w.minimized) w.unminimize();
            place(w, x, y, width, height);
        }
        this._updateGrab();
    }

    // Answers a call with body's value, of the one out argument of `type`.
    /**
     * @param {Invocation} invocation
     * @param {string} type
     * @param {(client: Client) => unknown} body
     */
    _call(invocation, type, body) {
        const client = this._client(invocation);
        if (!client) return;
        let reply;
        try {
            reply = new GLib.Variant(type, [body(client)]);
        } catch (e) {
            invocation.return_dbus_error(ERROR_FAILED, String(e));
            return;
        }
        invocation.return_value(reply);
    }

    /**
     * @param {Invocation} invocation
     * @param {number} id
     * @param {(w: Meta.Window, client: Client) => void} action
     */
    _withWindow(invocation, id, action) {
        this._call(invocation, '(b)', client => {
            const w = findWindow(id);
            if (!w) return false;
            action(w, client);
            return true;
        });
    }

    // --- F7 ------------------------------------------------------------------------
    // Mutter gives F7 to the shell only through a grab that takes it from every
    // application, so it is held only while some client asks for it. A grab sees
    // presses and autorepeats but no release: the key counts as held until the
    // next repeat is overdue.

    _updateGrab() {
        this._setGrab([...this._clients.values()].some(c => c.f7));
    }

    /** @param {boolean} grab */
    _setGrab(grab) {
        if (grab === (this._f7Action !== 0)) return;
        if (grab) {
            this._f7Action = global.display.grab_accelerator('F7', Meta.KeyBindingFlags.NONE);
            if (this._f7Action === Meta.KeyBindingAction.NONE) return;
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(this._f7Action),
                Shell.ActionMode.ALL);
        } else {
            global.display.ungrab_accelerator(this._f7Action);
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(this._f7Action),
                Shell.ActionMode.NONE);
            this._f7Action = 0;
            this._f7Released();
        }
    }

    _f7Pressed() {
        const interval = this._keyboard.get_uint('repeat-interval');
        const wait = this._f7Held ? 3 * interval : this._keyboard.get_uint('delay') + 2 * interval;
        this._f7Held = true;
        if (this._f7Timeout) GLib.source_remove(this._f7Timeout);
        this._f7Timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.max(wait, 100), () => {
            this._f7Timeout = 0;
            this._f7Held = false;
            return GLib.SOURCE_REMOVE;
        });
    }

    _f7Released() {
        if (this._f7Timeout) GLib.source_remove(this._f7Timeout);
        this._f7Timeout = 0;
        this._f7Held = false;
    }

    // --- The interface -------------------------------------------------------------

    /**
     * @param {[]} params
     * @param {Invocation} invocation
     */
    HelloAsync(params, invocation) {
        this._call(invocation, '(u)', () => VERSION);
    }

    /**
     * @param {[]} params
     * @param {Invocation} invocation
     */
    InputAsync(params, invocation) {
        const client = this._client(invocation);
        if (!client) return;
        const [x, y, mods] = global.get_pointer();
        let keys = 0;
        if (mods & SHIFT_MASK) keys |= KEY_SHIFT;
        if (mods & CONTROL_MASK) keys |= KEY_CONTROL;
        if (this._f7Held) keys |= KEY_F7;
        invocation.return_value(new GLib.Variant('(iiu)', [x, y, keys]));
    }

    /**
     * @param {[number, number]} args x, y
     * @param {Invocation} invocation
     */
    WindowAtAsync([x, y], invocation) {
        this._call(invocation, `(${WINDOW})`, () => {
            const workspace = global.workspace_manager.get_active_workspace();
            const w = stacked().find(win => !win.minimized && win.located_on_workspace(workspace) &&
                win.showing_on_its_workspace() && contains(win.get_frame_rect(), x, y));
            return describe(w);
        });
    }

    /**
     * @param {[number]} args id
     * @param {Invocation} invocation
     */
    WindowAsync([id], invocation) {
        this._call(invocation, `(${WINDOW})`, () => describe(findWindow(id)));
    }

    /**
     * @param {[]} params
     * @param {Invocation} invocation
     */
    WindowsAsync(params, invocation) {
        this._call(invocation, `(a${WINDOW})`, () => stacked().map(describe));
    }

    /**
     * @param {[]} params
     * @param {Invocation} invocation
     */
    ActiveAsync(params, invocation) {
        this._call(invocation, `(${WINDOW})`, () => describe(global.display.focus_window));
    }

    /**
     * @param {[number]} args id
     * @param {Invocation} invocation
     */
    ActivateAsync([id], invocation) {
        this._call(invocation, `(${WINDOW})`, () => {
            const previous = describe(global.display.focus_window);
            const w = findWindow(id);
            if (w) w.activate(global.get_current_time());
            return previous;
        });
    }

    /**
     * @param {[number, number, number, number, number]} args id, x, y, width, height
     * @param {Invocation} invocation
     */
    MoveAsync([id, x, y, width, height], invocation) {
        this._withWindow(invocation, id, w => place(w, x, y, width, height));
    }

    /**
     * @param {[number, boolean]} args id, minimized
     * @param {Invocation} invocation
     */
    SetMinimizedAsync([id, minimized], invocation) {
        this._withWindow(invocation, id, w => (minimized ? w.minimize() : w.unminimize()));
    }

    /**
     * @param {[number, boolean]} args id, above
     * @param {Invocation} invocation
     */
    SetAboveAsync([id, above], invocation) {
        this._withWindow(invocation, id, w => (above ? w.make_above() : w.unmake_above()));
    }

    /**
     * @param {[]} params
     * @param {Invocation} invocation
     */
    MonitorsAsync(params, invocation) {
        this._call(invocation, '(a((iiii)(iiii)bu))', () => {
            const display = global.display;
            const workspace = global.workspace_manager.get_active_workspace();
            const monitors = [];
            for (let i = 0; i < display.get_n_monitors(); i++) {
                const r = display.get_monitor_geometry(i);
                const a = workspace.get_work_area_for_monitor(i);
                monitors.push([[r.x, r.y, r.width, r.height], [a.x, a.y, a.width, a.height],
                    i === display.get_primary_monitor(),
                    Math.max(1, Math.round(display.get_monitor_scale(i)))]);
            }
            return monitors;
        });
    }

    /**
     * @param {[boolean]} args grab
     * @param {Invocation} invocation
     */
    GrabF7Async([grab], invocation) {
        this._call(invocation, '(b)', client => {
            client.f7 = grab;
            this._updateGrab();
            return this._f7Action !== 0 || !grab;
        });
    }

    /**
     * @param {[number, number, number, number, number]} args id, x, y, width, height
     * @param {Invocation} invocation
     */
    GuardAsync([id, x, y, width, height], invocation) {
        this._withWindow(invocation, id, (w, client) => client.guards.set(id, [x, y, width, height]));
    }

    /**
     * @param {[number]} args id
     * @param {Invocation} invocation
     */
    UnguardAsync([id], invocation) {
        this._call(invocation, '(b)', client => client.guards.delete(id));
    }
}

/**
 * @param {Rectangle} r
 * @param {number} x
 * @param {number} y
 */
function contains(r, x, y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}
