// The extension as GNOME 45 and later load it: an ES module whose default
// export the Shell makes with the extension's metadata, and enables and
// disables.
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {Service} from './service.js';

export default class ZandrelExtension extends Extension {
    enable() {
        // The Shell's type of the metadata knows only the keys it reads itself.
        const metadata = /** @type {{'zandrel-executables'?: string[]}} */ (this.metadata);
        const allowed = [].concat(metadata['zandrel-executables'] || []);
        this._service = new Service(allowed);
    }

    disable() {
        this._service.destroy();
        this._service = null;
    }
}
