// The test harness's own hands and eyes inside GNOME Shell: hides the
// Overview the shell starts in, says which DISPLAY its XWayland answers on,
// types and moves the pointer through virtual input devices, places windows,
// reads frames straight from mutter, and takes screenshots.
//
// Written once as an ES module: GNOME 45 and later import it (extension.js
// beside it); for GNOME 43 and 44 the build makes a legacy script of it in
// front of legacy/extension.js, as it does for the product's extension.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';

const IFACE = `<node>
<interface name="org.zandrel.Test1">
  <method name="Setup">
    <arg type="s" direction="out" name="display"/><arg type="s" direction="out" name="xauthority"/>
    <arg type="b" direction="out" name="ready"/>
  </method>
  <method name="Pointer"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="Where">
    <arg type="i" direction="out"/><arg type="i" direction="out"/><arg type="u" direction="out" name="mods"/>
  </method>
  <method name="Grabbed"><arg type="b" direction="out"/></method>
  <method name="TakeF7"><arg type="b" direction="in" name="take"/><arg type="b" direction="out"/></method>
  <method name="Key"><arg type="u" direction="in" name="keyval"/><arg type="b" direction="in" name="down"/></method>
  <method name="HasShown"><arg type="s" direction="in" name="title"/><arg type="b" direction="out"/></method>
  <method name="Frame">
    <arg type="s" direction="in" name="title"/>
    <arg type="b" direction="out" name="found"/><arg type="(iiii)" direction="out" name="frame"/>
    <arg type="b" direction="out" name="minimized"/><arg type="b" direction="out" name="above"/>
    <arg type="b" direction="out" name="focused"/>
  </method>
  <method name="Place">
    <arg type="s" direction="in" name="title"/>
    <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="b" direction="out"/>
  </method>
  <method name="Shown">
    <arg type="s" direction="in" name="wm_class"/>
    <arg type="b" direction="out" name="found"/><arg type="s" direction="out" name="title"/>
    <arg type="(iiii)" direction="out" name="client"/>
  </method>
  <method name="PlaceShown">
    <arg type="s" direction="in" name="wm_class"/>
    <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="b" direction="out"/>
  </method>
  <method name="SetExtension">
    <arg type="s" direction="in" name="uuid"/><arg type="b" direction="in" name="enabled"/>
  </method>
  <method name="Restore"><arg type="s" direction="in" name="title"/></method>
  <method name="Minimized"><arg type="s" direction="in" name="title"/><arg type="b" direction="out"/></method>
  <method name="Panel"><arg type="(iiii)" direction="out"/></method>
  <method name="Screenshot"><arg type="s" direction="in" name="path"/><arg type="b" direction="out"/></method>
  <method name="Reload"><arg type="s" direction="in" name="uuid"/><arg type="s" direction="in" name="dir"/></method>
  <method name="Lock"><arg type="b" direction="in" name="locked"/><arg type="b" direction="out"/></method>
</interface>
</node>`;

function byTitle(title) {
    return global.display.list_all_windows().find(w => w.get_title() === title) || null;
}

// Our dialog, not the 1-pixel icon window of the same class and caption.
function shownOfClass(wmClass) {
    return global.display.list_all_windows().find(w => w.get_wm_class() === wmClass &&
        !w.minimized && w.showing_on_its_workspace() && w.get_frame_rect().width > 1) || null;
}

export class Harness {
    constructor() {
        this._f7 = 0;  // the action of the harness's own grab of F7
        // Mutter places a window when it first shows; a move before that is lost.
        this._shown = new WeakSet();
        for (const w of global.display.list_all_windows()) this._shown.add(w);
        this._createdId = global.display.connect('window-created', (display, w) => {
            w.connect('shown', () => this._shown.add(w));
        });
        // GNOME 51 has no Clutter.get_default_backend(); 43 has no stage context.
        const backend = global.stage.context?.get_backend() ?? Clutter.get_default_backend();
        const seat = backend.get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._dbus = Gio.DBusExportedObject.wrapJSObject(IFACE, this);
        this._dbus.export(Gio.DBus.session, '/org/zandrel/Test');
        this._owner = Gio.bus_own_name_on_connection(Gio.DBus.session, 'org.zandrel.Test',
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    destroy() {
        this.TakeF7(false);
        global.display.disconnect(this._createdId);
        Gio.bus_unown_name(this._owner);
        this._dbus.unexport();
    }

    // Ready once the start-up animation is over and the Overview is gone.
    Setup() {
        if (Main.layoutManager._startingUp === false && Main.overview.visible) Main.overview.hide();
        const ready = !Main.layoutManager._startingUp && !Main.overview.visible &&
            !Main.overview.animationInProgress;
        return [GLib.getenv('DISPLAY') || '', GLib.getenv('XAUTHORITY') || '', ready];
    }

    Pointer(x, y) {
        this._pointer.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
    }

    Where() {
        return global.get_pointer();
    }

    // Whether some extension holds a key grab that the Shell lets through.
    Grabbed() {
        return Object.entries(Main.wm._allowedKeybindings).some(([name, modes]) =>
            name.startsWith('external-grab-') && modes !== Shell.ActionMode.NONE);
    }

    // Takes F7 as another program's shortcut would, so that the Shell refuses
    // the key to anyone else; or gives it back.
    TakeF7(take) {
        if (take && !this._f7) {
            this._f7 = global.display.grab_accelerator('F7', Meta.KeyBindingFlags.NONE);
        } else if (!take && this._f7) {
            global.display.ungrab_accelerator(this._f7);
            this._f7 = 0;
        }
        return Boolean(this._f7) === take;
    }

    Key(keyval, down) {
        this._keyboard.notify_keyval(GLib.get_monotonic_time(), keyval,
            down ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
    }

    // Wayland windows say when they first show; an X11 window is placed at
    // map, so one whose actor is mapped has its place.
    HasShown(title) {
        return global.display.list_all_windows().some(w => w.get_title() === title &&
            (this._shown.has(w) || (w.get_client_type() === Meta.WindowClientType.X11 &&
                w.get_compositor_private()?.is_mapped())));
    }

    Frame(title) {
        const w = byTitle(title);
        if (!w) return [false, [0, 0, 0, 0], false, false, false];
        const r = w.get_frame_rect();
        return [true, [r.x, r.y, r.width, r.height], w.minimized, w.is_above(), w.has_focus()];
    }

    Place(title, x, y) {
        const w = byTitle(title);
        if (!w) return false;
        w.move_frame(true, x, y);
        return true;
    }

    // The client rectangle of a shown window of this class (our own dialog).
    Shown(wmClass) {
        const w = shownOfClass(wmClass);
        if (!w) return [false, '', [0, 0, 0, 0]];
        const r = w.frame_rect_to_client_rect(w.get_frame_rect());
        return [true, w.get_title() || '', [r.x, r.y, r.width, r.height]];
    }

    // Unminimises the windows with this title, as a click on an icon would.
    Restore(title) {
        for (const w of global.display.list_all_windows()) {
            if (w.get_title() === title && w.minimized) w.activate(global.get_current_time());
        }
    }

    // Whether a window with this title is minimised (our icon window shares
    // its caption with the dialog).
    Minimized(title) {
        return global.display.list_all_windows().some(w => w.get_title() === title && w.minimized);
    }

    // Moves a shown window of this class (our own dialog).
    PlaceShown(wmClass, x, y) {
        const w = shownOfClass(wmClass);
        if (w) w.move_frame(true, x, y);
        return w !== null;
    }

    // Turns an extension on or off for this run only, as the lock screen
    // does, without touching the settings. GNOME 51 takes the extension
    // object in _callExtensionDisable and keeps the uuid form as
    // _callExtensionDisableWithRebase.
    SetExtension(uuid, enabled) {
        const manager = Main.extensionManager;
        if (enabled) manager._callExtensionEnable(uuid);
        else if (manager._callExtensionDisableWithRebase) manager._callExtensionDisableWithRebase(uuid);
        else manager._callExtensionDisable(uuid);
    }

    Panel() {
        const box = Main.layoutManager.panelBox;
        const [x, y] = box.get_transformed_position();
        return [x, y, box.width, box.height];
    }

    // The Shell forgets an installed extension, as if it had come after the
    // login, and with a folder reads it again from there, as at a login.
    // Loading and unloading are asynchronous from GNOME 45 on.
    async ReloadAsync([uuid, dir], invocation) {
        try {
            const manager = Main.extensionManager;
            const old = manager.lookup(uuid);
            if (old) await manager.unloadExtension(old);
            if (dir) {
                const type = old ? old.type : 2;  // the user's own
                await manager.loadExtension(
                    manager.createExtensionObject(uuid, Gio.File.new_for_path(dir), type));
            }
            invocation.return_value(null);
        } catch (e) {
            invocation.return_error_literal(Gio.DBusError, Gio.DBusError.FAILED, String(e));
        }
    }

    // Locks the screen, or takes the lock away as an unlock does: the Shell
    // turns off every extension that does not serve its lock screen, and on
    // again after. This harness serves it, so as to stay. A Shell with no
    // display manager and no logind has no lock screen; it enters and leaves
    // the lock screen's session mode alone, which is what the extensions see.
    Lock(locked) {
        const mode = 'unlock-dialog';
        if (Main.screenShield) {
            if (locked) Main.screenShield.lock(false);
            else Main.screenShield.deactivate(false);
        } else if (locked && Main.sessionMode.currentMode !== mode) {
            Main.sessionMode.pushMode(mode);
        } else if (!locked && Main.sessionMode.currentMode === mode) {
            Main.sessionMode.popMode(mode);
        }
        return true;
    }

    ScreenshotAsync([path], invocation) {
        const stream = Gio.File.new_for_path(path).replace(null, false, Gio.FileCreateFlags.NONE, null);
        new Shell.Screenshot().screenshot(false, stream, (shot, result) => {
            let ok = false;
            try {
                ok = shot.screenshot_finish(result)[0] !== undefined;
            } catch (e) {
                logError(e);
            }
            stream.close(null);
            invocation.return_value(new GLib.Variant('(b)', [ok]));
        });
    }
}

