// The KWin script's timing, run by node against a stand-in workspace with a
// clock of its own: the heartbeat and the coalescing of changes, the watchdog
// that sees the program die, and the shortcut that makes the script look for
// the program at once. What it does with KWin's own API is tested on KWin
// itself, by the end-to-end tests.
//   node script_test.js MAIN_JS
'use strict';
const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

const source = fs.readFileSync(process.argv[2], 'utf8');

// A signal as KWin's JavaScript sees one: connect() and, for the test, emit().
function signal() {
    const handlers = [];
    return {
        connect: (f) => handlers.push(f),
        emit: (...args) => handlers.forEach((f) => f(...args)),
        count: () => handlers.length,
    };
}

function rect(x, y, width, height) { return { x, y, width, height }; }

// Objects made inside the script's context have that context's prototypes.
function same(actual, expected, message) {
    assert.deepStrictEqual(JSON.parse(JSON.stringify(actual)), expected, message);
}

// A window of either version; Plasma 6 lists its desktops, 5.27 numbers one.
function window(version, id, caption, frame, extra = {}) {
    const w = {
        internalId: id, caption, frameGeometry: frame, minimized: false, keepAbove: false,
        normalWindow: true, pid: 100, resourceClass: 'gedit', stackingOrder: 1,
        frameGeometryChanged: signal(), captionChanged: signal(), minimizedChanged: signal(),
        keepAboveChanged: signal(), stackingOrderChanged: signal(),
    };
    if (version === 6) w.desktops = [extra.desktop];
    else w.desktop = 1;
    return Object.assign(w, extra);
}

// The stand-in KWin: a workspace of `version`, a clock, timers that fire when
// the test advances the clock, and callDBus answered by `bus`.
function kwin(version, windows, bus) {
    let clock = 1000;
    const timers = [];
    const desktop = { name: 'Desktop 1' };
    const ws = {
        cursorPos: { x: 5, y: 6 },
        cursorPosChanged: signal(),
        currentDesktop: version === 6 ? desktop : 1,
        currentDesktopChanged: signal(),
        clientArea: (kind, output) => (kind === 'max' ? rect(0, 30, 1280, 690) : rect(0, 0, 1280, 720)),
    };
    for (const w of windows) if (version === 6) w.desktops = [desktop];
    if (version === 6) {
        Object.assign(ws, {
            windowList: () => windows, activeWindow: windows[0], screens: ['DP-1'],
            windowAdded: signal(), windowRemoved: signal(), windowActivated: signal(),
            screensChanged: signal(),
        });
    } else {
        Object.assign(ws, {
            clientList: () => windows, activeClient: windows[0], numScreens: 1,
            clientAdded: signal(), clientRemoved: signal(), clientActivated: signal(),
            clientMaximizeSet: signal(), numberScreensChanged: signal(),
        });
    }
    function QTimer() {
        this.interval = 0;
        this.singleShot = false;
        this.active = false;
        this.timeout = signal();
        this.due = 0;
        timers.push(this);
    }
    QTimer.prototype.start = function () { this.active = true; this.due = clock + this.interval; };
    QTimer.prototype.stop = function () { this.active = false; };
    const calls = [];
    const shortcuts = {};
    const context = {
        workspace: ws,
        KWin: { ScreenArea: 'screen', MaximizeArea: 'max' },
        QTimer,
        Date: { now: () => clock },
        JSON, String, Math, print: () => {},
        registerShortcut: (name, text, keys, callback) => { shortcuts[name] = callback; },
        callDBus: (service, path, iface, method, ...rest) => {
            const callback = typeof rest[rest.length - 1] === 'function' ? rest.pop() : null;
            const call = { service, path, iface, method, args: rest, callback };
            calls.push(call);
            const answer = bus(call);
            if (answer !== undefined && callback) callback(answer);
        },
    };
    vm.createContext(context);
    vm.runInContext(source, context);
    return {
        ws, calls, context, shortcuts,
        // Advances the clock, firing each timer that falls due.
        advance(ms) {
            const end = clock + ms;
            for (;;) {
                const next = timers.filter((t) => t.active).sort((a, b) => a.due - b.due)[0];
                if (!next || next.due > end) break;
                clock = next.due;
                next.active = next.singleShot ? false : true;
                if (!next.singleShot) next.due = clock + next.interval;
                next.timeout.emit();
            }
            clock = end;
        },
        ticks: () => calls.filter((c) => c.method === 'Tick'),
    };
}

// A session bus with the program (or a stranger) as the owner of the name
// while `alive`. Like the program, the owner holds the newest Tick and
// answers it when the next one comes, or at once with commands: `reply`
// gives them, or null for none.
function session(ownerPid, replies) {
    const s = { alive: true, reply: () => null, held: null, ...replies };
    s.bus = (call) => {
        if (call.service === 'org.freedesktop.DBus') {
            if (call.method === 'NameHasOwner') return s.alive;
            if (call.method === 'GetNameOwner') return s.alive ? ':1.42' : undefined;
            if (call.method === 'GetConnectionUnixProcessID') return ownerPid;
        }
        if (call.method === 'Tick' && call.service === ':1.42' && s.alive) {
            const held = s.held;
            s.held = null;
            if (held) held.callback('{"c":[]}');
            const commands = s.reply(call);
            if (commands) return commands;
            s.held = call;
        }
        return undefined;  // held, or a failed call, which never calls back
    };
    return s;
}

const tests = [];
function test(name, f) { tests.push({ name, f }); }

// An owner proven at once: it shows our window, and its first reply takes a
// target home and moves it.
function served(version) {
    const target = window(version, '{a}', 'Target', rect(10, 20, 300, 200));
    const ours = window(version, '{z}', 'Zandrel', rect(500, 400, 286, 318),
                        { pid: 77, resourceClass: 'zandrel' });
    let sent = false;
    const s = session(77, {
        reply: () => {
            if (sent) return null;
            sent = true;
            return JSON.stringify({ c: [[1, 'home', '{a}', 10, 20, 300, 200],
                                        [2, 'move', '{a}', 980, 520, 300, 200]] });
        },
    });
    const k = kwin(version, [target, ours], s.bus);
    same(target.frameGeometry, rect(980, 520, 300, 200));
    return { target, s, k };
}

function moveCursor(k, x, y) {
    k.ws.cursorPos = { x, y };
    k.ws.cursorPosChanged.emit();
}

test('an idle workspace costs one Tick a heartbeat; a change is sent at once', () => {
    const { k } = served(6);
    const before = k.ticks().length;
    k.advance(100500);
    assert.strictEqual(k.ticks().length - before, 10);
    moveCursor(k, 50, 60);
    const tick = JSON.parse(k.ticks()[k.ticks().length - 1].args[0]);
    assert.deepStrictEqual(tick.c, [50, 60]);
    assert.strictEqual(tick.W, undefined, 'unchanged windows are not sent again');
});

// The watchdog waits for the answer to the Tick held before the one it
// watches; a program that gave that answer and then died is seen by the
// watch of the next Tick, not at the next heartbeat.
test('a program that dies just after an answer is seen within the grace', () => {
    const { target, s, k } = served(6);
    k.advance(100);
    moveCursor(k, 1, 1);   // answered: the watchdog waits on this one
    k.advance(100);
    s.alive = false;
    moveCursor(k, 2, 2);   // never answered, sent while the watchdog waits
    k.advance(900);
    same(target.frameGeometry, rect(10, 20, 300, 200));
});

// A program takes the name after the script has looked, and asks for the
// script's shortcut: the script finds it then, with no beat to wait for.
test('the wake shortcut has the new owner of the name found at once', () => {
    const ours = window(6, '{z}', 'Zandrel', rect(500, 400, 286, 318),
                        { pid: 77, resourceClass: 'zandrel' });
    const s = session(77);
    s.alive = false;
    const k = kwin(6, [ours], s.bus);
    k.advance(1000);
    assert.strictEqual(k.ticks().length, 0);
    s.alive = true;
    k.shortcuts['Zandrel Started']();
    assert.strictEqual(k.ticks().length, 1);
    assert.strictEqual(JSON.parse(k.ticks()[0].args[0]).e, 1, 'the owner is proven');
});

let failed = 0;
for (const t of tests) {
    try {
        t.f();
        console.log(`ok ${t.name}`);
    } catch (e) {
        failed += 1;
        console.log(`FAILED ${t.name}\n${e.stack}`);
    }
}
process.exit(failed ? 1 : 0);
