// The harness as GNOME 43 and 44 load it: a script with an init(). The build
// puts the harness (harness.js, its imports made legacy lookups) in front of it.
/* exported init */
/* global Harness */
class Extension {
    enable() { this._harness = new Harness(); }
    disable() { this._harness.destroy(); this._harness = null; }
}

function init() {
    return new Extension();
}
