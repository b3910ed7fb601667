// The extension as GNOME 45 and later load it: an ES module whose default
// export the Shell makes with the extension's metadata, and enables and
// disables.
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {Service} from './service.js';

export default class ZandrelExtension extends Extension {
    enable() {
        const allowed = [].concat(this.metadata['zandrel-executables'] || []);
        this._service = new Service(allowed);
    }

    disable() {
        this._service.destroy();
        this._service = null;
    }
}
