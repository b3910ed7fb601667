// Zandrel's window services inside KWin. A Wayland client cannot read the
// pointer or move another client's window; the compositor can. A KWin script
// cannot export a D-Bus object, so the zandrel program owns a bus name and
// this script calls it: Tick(state) with the pointer, the monitors and the
// windows (JSON), and the commands in the reply are run here. The watching
// and dodging stay in the program.
//
// Traffic: a Tick goes out when something the program reads has changed (at
// most one per COALESCE_MS), else one per HEARTBEAT_MS, which keeps a Tick
// held well within D-Bus's 25 s timeout. The program holds the newest Tick's
// reply until it has commands or the next Tick arrives, so its commands take
// effect at once, and a Tick sent while another is unanswered is answered at
// once by a live program. When such a Tick has no answer within GRACE_MS
// (kill -9, a crash: the name has no owner), the program is gone: every window
// it remembered goes back where it stood at attach, shown, and its shortcuts
// are given back to the applications. A program that dies takes its windows
// with it, and their going is a change: so its death is seen within
// COALESCE_MS + GRACE_MS, with no beat faster than HEARTBEAT_MS.
//
// The owner of the name is looked up when the script starts, when a window of
// the program appears, and at once when the program, having taken the name,
// invokes the WAKE_SHORTCUT through kglobalaccel (a shortcut with no key), so
// its start waits for no beat; and, should that call not reach us, once per
// LOOKUP_MS while there is no owner, within the time the program waits.
//
// Only the program may drive this script: the commands of a reply run only
// when the name's owner is the process that shows Zandrel's own window here,
// and the script then talks to that owner's unique name alone. The owner is
// told the state before that (a program asked to attach at start looks for
// its target before its window shows) but none of its commands run.

var BUS_NAME = 'org.zandrel.KWin';
var OBJECT_PATH = '/org/zandrel/KWin';
var INTERFACE = 'org.zandrel.KWin1';
var OUR_CLASS = 'zandrel';
var SHORTCUT_COMPONENT = 'zandrel';
var SHORTCUT_ACTIONS = ['pick', 'ctrl'];
var WAKE_SHORTCUT = 'Zandrel Started';
var COALESCE_MS = 50;
var HEARTBEAT_MS = 10000;
var LOOKUP_MS = 3000;
var GRACE_MS = 400;
var RESOLVE_GAP_MS = 500;  // between two look-ups of the owner that nothing asked for

// --- The names of this KWin version's API ---------------------------------------

// Plasma 6 renamed the window list, the active window and their signals, and
// made the current desktop an object.
function apiOf(ws) {
    if (typeof ws.windowList === 'function') {
        return {
            version: 6,
            windows: function () { return ws.windowList(); },
            active: function () { return ws.activeWindow; },
            activate: function (w) { ws.activeWindow = w; },
            added: 'windowAdded',
            removed: 'windowRemoved',
            activated: 'windowActivated',
            outputs: function () { return ws.screens; },
        };
    }
    return {
        version: 5,
        windows: function () { return ws.clientList(); },
        active: function () { return ws.activeClient; },
        activate: function (w) { ws.activeClient = w; },
        added: 'clientAdded',
        removed: 'clientRemoved',
        activated: 'clientActivated',
        outputs: function () {
            var list = [];
            for (var s = 0; s < ws.numScreens; ++s) list.push(s);
            return list;
        },
    };
}

var api = apiOf(workspace);

function connect(object, signal, handler) {
    if (object && object[signal] && typeof object[signal].connect === 'function')
        object[signal].connect(handler);
}

function now() { return Date.now(); }

function idOf(w) { return String(w.internalId); }

function onCurrentDesktop(w) {
    if (w.onAllDesktops) return true;
    if (api.version >= 6 && w.desktops && typeof w.desktops.length === 'number') {
        for (var i = 0; i < w.desktops.length; ++i)
            if (w.desktops[i] === workspace.currentDesktop) return true;
        return false;
    }
    return w.desktop === workspace.currentDesktop || w.desktop === -1;
}

function rectOf(r) { return [r.x, r.y, r.width, r.height]; }

// KWin tells windows of one caption apart with a suffix (" <2>" and a
// left-to-right mark) that is not the window's title.
function titleOf(w) { return String(w.caption).replace(/ <[0-9]+>\u200e$/, ''); }

// --- What the program reads ---------------------------------------------------------

var byId = {};        // internalId -> window, for the windows we describe
var maximized = {};   // internalId -> true, from the maximise signals (5.27 cannot be asked)
var dirtyWindows = true;
var dirtyScreens = true;

function described(w) {
    return !w.deleted && (w.normalWindow || w.dialog || w.utility);
}

function isMaximized(w) {
    if (typeof w.maximizeMode === 'number') return w.maximizeMode === 3;
    return maximized[idOf(w)] === true;
}

function windowState(w) {
    return {
        i: idOf(w),
        x: w.windowId || 0,
        p: w.pid || 0,
        t: titleOf(w),
        f: rectOf(w.frameGeometry),
        m: !!w.minimized,
        M: isMaximized(w),
        a: !!w.keepAbove,
        s: w.stackingOrder || 0,
        v: onCurrentDesktop(w),
    };
}

function screensState() {
    var outputs = api.outputs();
    var desktop = workspace.currentDesktop;
    var list = [];
    for (var i = 0; i < outputs.length; ++i) {
        list.push({
            r: rectOf(workspace.clientArea(KWin.ScreenArea, outputs[i], desktop)),
            w: rectOf(workspace.clientArea(KWin.MaximizeArea, outputs[i], desktop)),
        });
    }
    return list;
}

// The state part of a Tick: the pointer and the active window always, the
// windows and the monitors when they changed since the last Tick.
function state(full) {
    var s = { c: [workspace.cursorPos.x, workspace.cursorPos.y] };
    var active = api.active();
    s.A = active ? idOf(active) : '';
    if (full || dirtyWindows) {
        var list = [];
        var windows = api.windows();
        for (var i = 0; i < windows.length; ++i)
            if (described(windows[i])) list.push(windowState(windows[i]));
        s.W = list;
        dirtyWindows = false;
    }
    if (full || dirtyScreens) {
        s.S = screensState();
        dirtyScreens = false;
    }
    return s;
}

// --- The program and its commands -------------------------------------------------

var owner = '';       // the unique bus name of the program we serve, once proven
var candidate = '';   // the name's owner while it is not proven yet
var epoch = 0;        // counts the owners served, so the program sees a restart of ours
var done = 0;         // the last command run
var homes = {};       // internalId -> attach-time rectangle
var leaving = false;  // the owner said it ends
var lastSent = 0;
var lastReply = 0;
var unanswered = 0;   // Ticks sent and not answered (a failed call never answers)
var resolving = 0;    // when the last look-up of the name's owner started
var watchedSince = 0; // the Tick after which the watchdog waits for an answer
var watchNext = 0;    // a later such Tick, sent while the watchdog waited

function commandWindow(id) {
    var w = byId[id];
    return w && !w.deleted ? w : null;
}

function run(command) {
    var w = commandWindow(command[2]);
    switch (command[1]) {
    case 'move':
        if (w) w.frameGeometry = { x: command[3], y: command[4], width: command[5], height: command[6] };
        break;
    case 'minimize':
        if (w) w.minimized = !!command[3];
        break;
    case 'above':
        if (w) w.keepAbove = !!command[3];
        break;
    case 'activate':
        if (w) api.activate(w);
        break;
    case 'home':
        homes[command[2]] = { x: command[3], y: command[4], width: command[5], height: command[6] };
        break;
    case 'forget':
        delete homes[command[2]];
        break;
    case 'bye':
        leaving = true;
        break;
    }
}

function onReply(from, text) {
    if (from !== owner && from !== candidate) return;
    lastReply = now();
    if (unanswered > 0) unanswered -= 1;
    if (from !== owner) return;  // not proven: its commands are not run
    var reply;
    try {
        reply = JSON.parse(text);
    } catch (e) {
        return;
    }
    var commands = reply && reply.c;
    if (!commands || typeof commands.length !== 'number') return;
    var ran = false;
    for (var i = 0; i < commands.length; ++i) {
        var c = commands[i];
        if (!c || typeof c.length !== 'number' || typeof c[0] !== 'number' || c[0] <= done) continue;
        run(c);
        done = c[0];
        ran = true;
    }
    // The program waits for this to know its commands were taken.
    if (ran) send();
    // A program that ends says so last: the next one need not wait for the
    // watchdog to let this one go.
    if (leaving) {
        leaving = false;
        lost();
    }
}

function tickTo(name, body) {
    lastSent = now();
    beat();
    if (unanswered > 0 && !watchdog.active) {
        watchedSince = lastSent;
        watchdog.interval = GRACE_MS;
        watchdog.start();
    } else if (unanswered > 0) {
        watchNext = lastSent;
    }
    unanswered += 1;
    callDBus(name, OBJECT_PATH, INTERFACE, 'Tick', JSON.stringify(body), function (text) {
        onReply(name, text);
    });
}

// One Tick to the name's owner: e counts the proven owners (0 while this one
// is not proven), d is the last command run.
function send() {
    coalesce.stop();
    var to = owner || candidate;
    if (to) {
        var body = state(false);
        body.e = owner ? epoch : 0;
        body.d = done;
        tickTo(to, body);
    }
    if (!owner) resolve();
    if (!heartbeat.active) beat();
}

// The next beat: a Tick to the program we serve, or a look for one.
function beat() {
    heartbeat.interval = owner || candidate ? HEARTBEAT_MS : LOOKUP_MS;
    heartbeat.start();
}

// Something the program reads changed: a Tick goes out now, or COALESCE_MS
// after the last one.
function changed() {
    if (!(owner || candidate) || coalesce.active) return;
    var wait = lastSent + COALESCE_MS - now();
    if (wait <= 0) {
        send();
    } else {
        coalesce.interval = wait;
        coalesce.start();
    }
}

// The owner of the name is the program when its process shows our window.
function showsOurWindow(pid) {
    for (var id in byId) {
        var w = byId[id];
        if (w.pid === pid && String(w.resourceClass).toLowerCase() === OUR_CLASS) return true;
    }
    return false;
}

function adopt(name) {
    owner = name;
    candidate = '';
    epoch += 1;
    done = 0;
    dirtyWindows = dirtyScreens = true;
    send();
}

function resolve() {
    if (owner || now() - resolving < RESOLVE_GAP_MS) return;
    resolving = now();
    // Asked first whether the name has an owner at all: a call that fails is
    // a warning in KWin's log, and the program is not running most of the time.
    callDBus('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
             'NameHasOwner', BUS_NAME, function (has) {
        if (has) findOwner();
        else resolving = 0;
    });
}

function findOwner() {
    callDBus('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
             'GetNameOwner', BUS_NAME, function (name) {
        callDBus('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                 'GetConnectionUnixProcessID', name, function (pid) {
            resolving = 0;
            if (owner) return;
            if (showsOurWindow(pid)) {
                adopt(name);
            } else if (name !== candidate) {
                candidate = name;
                dirtyWindows = dirtyScreens = true;
                send();
            }
        });
    });
}

// The program is gone: its windows go back, its shortcuts are given back.
function lost() {
    for (var id in homes) {
        var w = commandWindow(id);
        if (!w) continue;
        w.minimized = false;
        w.frameGeometry = homes[id];
    }
    homes = {};
    if (owner) {
        for (var i = 0; i < SHORTCUT_ACTIONS.length; ++i) {
            callDBus('org.kde.kglobalaccel', '/kglobalaccel', 'org.kde.KGlobalAccel', 'unregister',
                     SHORTCUT_COMPONENT, SHORTCUT_ACTIONS[i]);
        }
    }
    owner = candidate = '';
    done = 0;
    unanswered = 0;
    watchNext = 0;
    // A new program may own the name already, or come later.
    resolving = 0;
    resolve();
    beat();
}

// A live program answers the Tick it holds as soon as the next one reaches it.
// A Tick sent while the watchdog waited for an earlier one is watched in turn:
// a program that died after answering the earlier one is seen by it.
function onWatchdog() {
    if (!(owner || candidate)) return;
    if (lastReply < watchedSince) {
        lost();
    } else if (watchNext > watchedSince) {
        watchedSince = watchNext;
        watchdog.interval = Math.max(1, watchedSince + GRACE_MS - now());
        watchdog.start();
    }
    watchNext = 0;
}


// --- Signals --------------------------------------------------------------------------

function windowChanged() {
    dirtyWindows = true;
    changed();
}

function watch(w) {
    var id = idOf(w);
    byId[id] = w;
    var signals = ['frameGeometryChanged', 'captionChanged', 'minimizedChanged', 'keepAboveChanged',
                   'stackingOrderChanged', 'desktopChanged', 'desktopsChanged', 'maximizedChanged'];
    for (var i = 0; i < signals.length; ++i) connect(w, signals[i], windowChanged);
    connect(w, 'clientMaximizedStateChanged', function (c, h, v) {
        if (h && v) maximized[id] = true; else delete maximized[id];
        windowChanged();
    });
}

function onAdded(w) {
    watch(w);
    windowChanged();
    // Our window has appeared: the owner of the name can be proven now.
    if (!owner && String(w.resourceClass).toLowerCase() === OUR_CLASS) {
        resolving = 0;
        resolve();
    }
}

function onRemoved(w) {
    var id = idOf(w);
    delete byId[id];
    delete maximized[id];
    delete homes[id];
    windowChanged();
}

var coalesce = new QTimer();
coalesce.singleShot = true;
coalesce.timeout.connect(send);
var watchdog = new QTimer();
watchdog.singleShot = true;
watchdog.interval = GRACE_MS;
watchdog.timeout.connect(onWatchdog);
// A Tick goes out HEARTBEAT_MS after the last one at the latest.
var heartbeat = new QTimer();
heartbeat.singleShot = true;
heartbeat.timeout.connect(send);

(function start() {
    var windows = api.windows();
    for (var i = 0; i < windows.length; ++i) watch(windows[i]);
    connect(workspace, api.added, onAdded);
    connect(workspace, api.removed, onRemoved);
    connect(workspace, api.activated, function () { changed(); });
    connect(workspace, 'clientMaximizeSet', function (c, h, v) {
        if (h && v) maximized[idOf(c)] = true; else delete maximized[idOf(c)];
        windowChanged();
    });
    connect(workspace, 'currentDesktopChanged', function () {
        dirtyWindows = dirtyScreens = true;
        changed();
    });
    var screenSignals = ['numberScreensChanged', 'screenResized', 'screensChanged',
                         'virtualScreenGeometryChanged'];
    for (var s = 0; s < screenSignals.length; ++s) {
        connect(workspace, screenSignals[s], function () {
            dirtyScreens = true;
            changed();
        });
    }
    connect(workspace, 'cursorPosChanged', changed);
    registerShortcut(WAKE_SHORTCUT, 'Zandrel: look for the zandrel program (it asks for this itself)',
                     '', function () {
        // The owner we serve may be a program that has just died: a Tick
        // tells (a live one answers the Tick it holds).
        if (owner || candidate) send();
        resolving = 0;
        resolve();
    });
    send();
})();
