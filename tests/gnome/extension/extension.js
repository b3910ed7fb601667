// The harness as GNOME 45 and later load it: an ES module whose default export
// the Shell enables and disables.
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {Harness} from './harness.js';

export default class HarnessExtension extends Extension {
    enable() { this._harness = new Harness(); }
    disable() { this._harness.destroy(); this._harness = null; }
}
