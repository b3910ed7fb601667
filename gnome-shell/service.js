// Zandrel's window services inside GNOME Shell. A Wayland client cannot read
// the pointer or move another client's window; the compositor can. This
// module exports one D-Bus interface that offers just that to the zandrel
// program, and puts back a window that the program left moved or minimised
// when the program leaves the bus without doing so itself (a crash, kill -9).
// The watching and dodging stay in the program; what its timer reads (the
// pointer, the keys, the attached window's frame and state) the extension
// keeps current for it and sends only when it changes, so that a watch where
// nothing happens puts nothing on the bus.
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
const IFACE_NAME = 'org.zandrel.Desktop1';
const VERSION = 2;
// The pointer is sent at most once in this many ms (the program's tick),
// except when it enters or leaves a watched window, which is sent at once.
const INPUT_INTERVAL_MS = 100;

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
  <method name="WatchInput">
    <arg type="b" direction="in" name="watch"/><arg type="b" direction="out"/>
  </method>
  <method name="Watch">
    <arg type="t" direction="in" name="id"/><arg type="b" direction="in" name="watch"/>
    <arg type="b" direction="out"/>
  </method>
  <signal name="InputChanged">
    <arg type="i" name="x"/><arg type="i" name="y"/><arg type="u" name="keys"/>
  </signal>
  <signal name="WindowChanged"><arg type="t" name="id"/><arg type="${WINDOW}" name="window"/></signal>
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
 * @property {boolean} input whether it watches the pointer and the keys
 * @property {Map<number, string | null>} windows the windows it watches: id -> the description
 *     last sent to it (as JSON), null before the first
 */
/**
 * A window some client watches.
 * @typedef {object} Watched
 * @property {Meta.Window} window
 * @property {number[]} handlers its signal handlers
 * @property {boolean | null} inside whether the pointer was inside its frame when last sent
 */
/**
 * What follows the pointer and the keys while some client watches them.
 * @typedef {object} InputHandlers
 * @property {Meta.CursorTracker} tracker
 * @property {Meta.IdleMonitor} monitor
 * @property {number} moved the tracker's position-invalidated handler
 * @property {number} active the monitor's next-activity watch
 */
/** @typedef {Gio.DBusMethodInvocation} Invocation */
/** @typedef {ReturnType<Meta.Window['get_frame_rect']>} Rectangle */

/** @param {Meta.Window | null} w */
function listed(w) {
    return w && !w.is_override_redirect() && w.get_window_type() !== Meta.WindowType.DESKTOP;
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

// Mutter 48 hands out the cursor tracker from the backend; before, from the display.
function cursorTracker() {
    /** @type {{get_cursor_tracker?: () => Meta.CursorTracker}} */
    const backend = /** @type {unknown} */ (global.backend);
    /** @type {{get_for_display?: (display: Meta.Display) => Meta.CursorTracker}} */
    const trackers = /** @type {unknown} */ (Meta.CursorTracker);
    if (backend.get_cursor_tracker) return backend.get_cursor_tracker();
    if (trackers.get_for_display) return trackers.get_for_display(global.display);
    throw new Error('no cursor tracker');
}

// The windows that clients had guarded when the extension was last turned
// off (as the Shell does while the screen is locked): bus name -> window id ->
// frame. They stay where they are, shown; the extension, enabled again, puts
// back those of a client that has left the bus meanwhile. A client still
// there guards them again itself.
/** @type {Map<string, Map<number, number[]>>} */
const offGuards = new Map();

/** @param {string} name */
function onBus(name) {
    try {
        const reply = Gio.DBus.session.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'NameHasOwner', new GLib.Variant('(s)', [name]),
            new GLib.VariantType('(b)'), Gio.DBusCallFlags.NONE, 1000, null);
        return /** @type {[boolean]} */ (reply.deepUnpack())[0];
    } catch (e) {
        return false;
    }
}

// Every window by its id, kept from mutter's own signals, so that finding one
// never walks them all.
class Windows {
    constructor() {
        this._byId = new Map();
        for (const w of global.display.list_all_windows()) this._add(w);
        this._createdId = global.display.connect('window-created',
            /** @param {Meta.Display} display @param {Meta.Window} w */ (display, w) => this._add(w));
    }

    destroy() {
        global.display.disconnect(this._createdId);
        for (const [w, unmanagedId] of this._byId.values()) w.disconnect(unmanagedId);
        this._byId.clear();
    }

    /** @param {number} id */
    find(id) {
        const entry = id ? this._byId.get(id) : undefined;
        return entry && listed(entry[0]) ? entry[0] : null;
    }

    /** @param {Meta.Window} w */
    _add(w) {
        const id = w.get_id();
        if (this._byId.has(id)) return;
        this._byId.set(id, [w, w.connect('unmanaged', () => {
            w.disconnect(this._byId.get(id)[1]);
            this._byId.delete(id);
        })]);
    }
}

// What makes a watched window's description change.
const WINDOW_SIGNALS = ['position-changed', 'size-changed', 'notify::minimized',
    'notify::maximized-horizontally', 'notify::maximized-vertically'];

export class Service {
    /** @param {string[]} allowed the executables that may use the interface */
    constructor(allowed) {
        this._allowed = allowed;
        /** @type {Map<string, Client>} */
        this._clients = new Map();  // bus name -> client
        this._windows = new Windows();
        /** @type {Map<number, Watched>} the windows some client watches */
        this._watched = new Map();
        /** @type {number[] | null} [x, y, keys] as last sent */
        this._inputSent = null;
        this._inputSentAt = 0;  // when, in us of the monotonic clock
        this._inputTimeout = 0;
        /** @type {InputHandlers | null} */
        this._inputHandlers = null;
        this._f7Action = 0;
        this._f7Held = false;
        this._f7Timeout = 0;
        this._keyboard = Gio.Settings.new('org.gnome.desktop.peripherals.keyboard');
        this._accelId = global.display.connect('accelerator-activated',
            (/** @type {Meta.Display} */ display, /** @type {number} */ action) => {
            if (action === this._f7Action) this._f7Pressed();
        });
        for (const [sender, guards] of offGuards) {
            if (!onBus(sender)) this._putBack(guards);
        }
        offGuards.clear();
        this._dbus = Gio.DBusExportedObject.wrapJSObject(IFACE, this);
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);
        this._owner = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    // Turned off, the extension shows what its clients hid and leaves their
    // windows where they are, kept in offGuards for the next enable; the
    // clients hear of what changed before the name goes.
    destroy() {
        for (const [sender, client] of this._clients) {
            for (const id of client.guards.keys()) {
                const w = this._windows.find(id);
                if (w && w.minimized) w.unminimize();
            }
            offGuards.set(sender, client.guards);
        }
        Gio.bus_unown_name(this._owner);
        this._dbus.unexport();
        for (const name of [...this._clients.keys()]) this._forget(name, false);
        global.display.disconnect(this._accelId);
        this._setGrab(false);
        this._windows.destroy();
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
        client = { guards: new Map(), f7: false, input: false, windows: new Map() };
        client.watch = Gio.bus_watch_name_on_connection(Gio.DBus.session, sender,
            Gio.BusNameWatcherFlags.NONE, null, () => this._forget(sender));
        this._clients.set(sender, client);
        return client;
    }

    // A client that leaves the bus gets its guarded windows put back.
    /**
     * @param {string} sender
     * @param {boolean} [putBack]
     */
    _forget(sender, putBack = true) {
        const client = this._clients.get(sender);
        if (!client) return;
        this._clients.delete(sender);
        Gio.bus_unwatch_name(client.watch);
        if (putBack) this._putBack(client.guards);
        for (const id of client.windows.keys()) this._unwatchIfUnwanted(id);
        this._updateInputWatch();
        this._updateGrab();
    }

    /** @param {Map<number, number[]>} guards window id -> the frame to put back */
    _putBack(guards) {
        for (const [id, [x, y, width, height]] of guards) {
            const w = this._windows.find(id);
            if (!w) continue;
            if (w.minimized) w.unminimize();
            place(w, x, y, width, height);
        }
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

    // An action on a window; its watchers learn what it changed before the
    // caller has the answer.
    /**
     * @param {Invocation} invocation
     * @param {number} id
     * @param {(w: Meta.Window, client: Client) => void} action
     */
    _withWindow(invocation, id, action) {
        this._call(invocation, '(b)', client => {
            const w = this._windows.find(id);
            if (!w) return false;
            action(w, client);
            this._windowChanged(id);
            return true;
        });
    }

    // --- What changes, sent to the clients that watch it ---------------------------
    // Each signal goes to one client's bus name alone, never to the whole bus.

    /**
     * @param {string} sender
     * @param {string} name
     * @param {string} type
     * @param {unknown[]} values
     */
    _emit(sender, name, type, values) {
        Gio.DBus.session.emit_signal(sender, OBJECT_PATH, IFACE_NAME, name,
            new GLib.Variant(type, values));
    }

    /**
     * @param {Client} client
     * @param {string} sender
     * @param {number} id
     */
    _watch(client, sender, id) {
        const w = this._windows.find(id);
        if (w && !this._watched.has(id)) {
            const handlers = WINDOW_SIGNALS.map(signal =>
                w.connect(signal, () => this._windowChanged(id)));
            handlers.push(w.connect('unmanaged', () => this._windowChanged(id, true)));
            this._watched.set(id, { window: w, handlers, inside: null });
        }
        client.windows.set(id, null);
        this._sendWindow(client, sender, id, w);
        if (!w) client.windows.delete(id);
        return w !== null;
    }

    /** @param {number} id */
    _unwatchIfUnwanted(id) {
        const watched = this._watched.get(id);
        if (!watched || [...this._clients.values()].some(c => c.windows.has(id))) return;
        for (const handler of watched.handlers) watched.window.disconnect(handler);
        this._watched.delete(id);
    }

    // Sends a window's description to a client unless it has it already; a
    // window that has gone is sent as the description of none.
    /**
     * @param {Client} client
     * @param {string} sender
     * @param {number} id
     * @param {Meta.Window | null} w
     */
    _sendWindow(client, sender, id, w) {
        const description = describe(w);
        const key = JSON.stringify(description);
        if (client.windows.get(id) === key) return;
        client.windows.set(id, key);
        this._emit(sender, 'WindowChanged', `(t${WINDOW})`, [id, description]);
    }

    /**
     * @param {number} id
     * @param {boolean} [gone] the window is being unmanaged
     */
    _windowChanged(id, gone = false) {
        const watched = this._watched.get(id);
        if (!watched) return;
        const w = gone ? null : watched.window;
        for (const [sender, client] of this._clients) {
            if (client.windows.has(id)) this._sendWindow(client, sender, id, w);
        }
        if (w) return;
        for (const client of this._clients.values()) client.windows.delete(id);
        this._unwatchIfUnwanted(id);
    }

    // The pointer and the keys are followed while some client watches them:
    // the cursor tracker tells of every move of the pointer, and the idle
    // monitor's next-activity watch of every other input, the keys among them.
    _updateInputWatch() {
        const wanted = [...this._clients.values()].some(c => c.input);
        if (wanted === (this._inputHandlers !== null)) return;
        if (wanted) {
            const tracker = cursorTracker();
            const monitor = global.backend.get_core_idle_monitor();
            const handlers = { tracker, monitor, moved: 0, active: 0 };
            handlers.moved = tracker.connect('position-invalidated', () => this._inputChanged());
            const activity = () => {
                handlers.active = monitor.add_user_active_watch(() => {
                    activity();
                    this._inputChanged();
                });
            };
            activity();
            this._inputHandlers = handlers;
        } else {
            const { tracker, monitor, moved, active } = this._inputHandlers;
            tracker.disconnect(moved);
            monitor.remove_watch(active);
            this._inputHandlers = null;
            if (this._inputTimeout) GLib.source_remove(this._inputTimeout);
            this._inputTimeout = 0;
            this._inputSent = null;
        }
    }

    /** @returns {[number, number, number]} x, y and the key bits */
    _input() {
        const [x, y, mods] = global.get_pointer();
        let keys = 0;
        if (mods & SHIFT_MASK) keys |= KEY_SHIFT;
        if (mods & CONTROL_MASK) keys |= KEY_CONTROL;
        if (this._f7Held) keys |= KEY_F7;
        return [x, y, keys];
    }

    // Something may have changed the input: it is sent now if the pointer
    // entered or left a watched window or the last sending is a tick ago,
    // else once that tick is over.
    _inputChanged() {
        if (!this._inputHandlers) return;
        const [x, y] = global.get_pointer();
        const wait = this._inputSentAt + INPUT_INTERVAL_MS * 1000 - GLib.get_monotonic_time();
        if (wait <= 0 || this._crossed(x, y)) {
            if (this._inputTimeout) GLib.source_remove(this._inputTimeout);
            this._inputTimeout = 0;
            this._sendInput();
            return;
        }
        if (this._inputTimeout) return;
        this._inputTimeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.ceil(wait / 1000), () => {
            this._inputTimeout = 0;
            this._sendInput();
            return GLib.SOURCE_REMOVE;
        });
    }

    // Whether the pointer at x, y is inside a different set of the watched
    // windows' frames than when the input was last sent.
    /**
     * @param {number} x
     * @param {number} y
     */
    _crossed(x, y) {
        let crossed = false;
        for (const watched of this._watched.values()) {
            const inside = contains(watched.window.get_frame_rect(), x, y);
            if (inside !== watched.inside) crossed = true;
        }
        return crossed;
    }

    /** @param {string | null} [only] the one client to send the input to, as it is now */
    _sendInput(only = null) {
        const input = this._input();
        if (!only) {
            if (this._inputSent && input.every((v, i) => v === this._inputSent[i])) return;
            this._inputSent = input;
            this._inputSentAt = GLib.get_monotonic_time();
            for (const watched of this._watched.values())
                watched.inside = contains(watched.window.get_frame_rect(), input[0], input[1]);
        }
        for (const [sender, client] of this._clients) {
            if (client.input && (!only || sender === only))
                this._emit(sender, 'InputChanged', '(iiu)', input);
        }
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
        const was = this._f7Held;
        this._f7Held = true;
        if (this._f7Timeout) GLib.source_remove(this._f7Timeout);
        this._f7Timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.max(wait, 100), () => {
            this._f7Timeout = 0;
            this._f7Held = false;
            this._inputChanged();
            return GLib.SOURCE_REMOVE;
        });
        if (!was) this._inputChanged();
    }

    _f7Released() {
        if (this._f7Timeout) GLib.source_remove(this._f7Timeout);
        this._f7Timeout = 0;
        const was = this._f7Held;
        this._f7Held = false;
        if (was) this._inputChanged();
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
        invocation.return_value(new GLib.Variant('(iiu)', this._input()));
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
        this._call(invocation, `(${WINDOW})`, () => describe(this._windows.find(id)));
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
            const w = this._windows.find(id);
            if (w) {
                w.activate(global.get_current_time());
                this._windowChanged(id);
            }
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

    // From now on (or no longer) the caller gets InputChanged whenever the
    // pointer or the keys change; the first comes before this answers.
    /**
     * @param {[boolean]} args watch
     * @param {Invocation} invocation
     */
    WatchInputAsync([watch], invocation) {
        this._call(invocation, '(b)', client => {
            client.input = watch;
            this._updateInputWatch();
            if (watch) this._sendInput(invocation.get_sender());
            return true;
        });
    }

    // From now on (or no longer) the caller gets WindowChanged whenever the
    // window's frame, placement or existence changes; the first comes before
    // this answers. False for a window that is not there (sent as none).
    /**
     * @param {[number, boolean]} args id, watch
     * @param {Invocation} invocation
     */
    WatchAsync([id, watch], invocation) {
        this._call(invocation, '(b)', client => {
            if (watch) return this._watch(client, invocation.get_sender(), id);
            const had = client.windows.delete(id);
            this._unwatchIfUnwanted(id);
            return had;
        });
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
