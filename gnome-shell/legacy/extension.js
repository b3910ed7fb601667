// The extension as GNOME 43 and 44 load it: a script with an init() that
// gives the Shell an object with enable() and disable(). The build puts the
// services (service.js, its imports made legacy lookups) in front of it.
/* exported init */
/* global Service */
const ExtensionUtils = imports.misc.extensionUtils;

class Extension {
    enable() {
        const me = ExtensionUtils.getCurrentExtension();
        const allowed = [].concat(me.metadata['zandrel-executables'] || []);
        this._service = new Service(allowed);
    }

    disable() {
        this._service.destroy();
        this._service = null;
    }
}

function init() {
    return new Extension();
}
