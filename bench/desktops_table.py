#!/usr/bin/python3
# The tables of bench/desktops.sh, from the figures bench/desktop.sh wrote for
# each desktop (OUT/NN-NAME.out, in the order they ran): the figures side by
# side, and the goals on each desktop against X11 in the same run. Also writes
# the data file that bench/desktops.gp draws.
#   desktops_table.py OUT PLOT_DAT
import glob
import os
import statistics
import sys

X11 = 'X11'


def median(values):
    return statistics.median(values) if values else None


def read(path):
    d = {'label': None, 'skip': None, 'first': [], 'dialog': [], 'attached': [], 'tick': [],
         'extra': [], 'alone': [], 'pss': [], 'uss': [], 'peak': [], 'dodge': [], 'nododge': None,
         'messages': [], 'floor_label': None, 'floor_start': [], 'floor_tick': [], 'floor_extra': [], 'floor_uss': []}
    with open(path) as f:
        for line in f:
            key, _, rest = line.rstrip('\n').partition(' ')
            v = rest.split()
            if key == 'label':
                d['label'] = rest
            elif key in ('skip', 'nododge', 'floor_label'):
                d[key] = rest
            elif key == 'first_start':
                d['first'].append(None if v[0] == 'none' else float(v[0]))
            elif key == 'start_dialog':
                d['dialog'].append(float(v[0]))
            elif key == 'start_attached':
                d['attached'].append(float(v[0]))
            elif key == 'tick':
                zandrel, server, alone = (int(x) for x in v[1:4])
                d['tick'].append(zandrel)
                d['extra'].append(server - alone)
                d['alone'].append(alone)
            elif key == 'mem':
                d['pss'].append(int(v[0]))
                d['uss'].append(int(v[1]))
                d['peak'].append(int(v[2]))
            elif key == 'messages':
                d['messages'].append(int(v[0]) / (float(v[1]) * 10))
            elif key == 'floor_start':
                d['floor_start'].append(float(v[0]))
            elif key == 'floor_tick':
                d['floor_tick'].append(int(v[0]))
                d['floor_extra'].append(int(v[1]) - int(v[2]))
            elif key == 'floor_mem':
                d['floor_uss'].append(int(v[1]))
            elif key == 'dodge':
                d['dodge'].append(float(v[0]))
    if d['label'] is None:
        d['label'] = os.path.basename(path)[3:-4]
    return d


def merge(runs):
    """Runs of one desktop (X11 first and last) taken together."""
    d = dict(runs[0])
    for r in runs[1:]:
        for k, v in r.items():
            if isinstance(v, list):
                d[k] = d[k] + v
    d['runs'] = len(runs)
    return d


def ms(v):
    return '-' if v is None else f'{v:.0f} ms' if v >= 100 else f'{v:.1f} ms'


def us(v):
    return '-' if v is None else f'{v:.0f} us'


def mb(kb):
    return '-' if kb is None else f'{kb / 1024:.1f} MB'


def main():
    out, plot = sys.argv[1], sys.argv[2]
    desktops, order = {}, []
    for path in sorted(glob.glob(os.path.join(out, '[0-9][0-9]-*.out'))):
        d = read(path)
        key = d['label'] if not d['skip'] else f"{d['label']} ({os.path.basename(path)[3:-4]})"
        if key not in desktops:
            desktops[key] = []
            order.append(key)
        desktops[key].append(d)
    rows = {k: merge(v) for k, v in desktops.items()}
    x11 = next((rows[k] for k in order if k.startswith(X11) and not rows[k]['skip']), None)

    print('| Desktop | Start-up, no title (first) | Start-up to attached | Dodge latency mean / median / max '
          '| Idle tick, Zandrel | Compositor\'s extra (alone) | Bus messages per tick | PSS | USS | Peak RSS |')
    print('|---|---|---|---|---|---|---|---|---|---|')
    skipped = []
    for k in order:
        r = rows[k]
        if r['skip']:
            skipped.append(f"{r['label']}: {r['skip']}")
            continue
        first = [f for f in r['first'] if f is not None]
        first_text = ', '.join(ms(f) for f in first) if first else ''
        if None in r['first']:
            first_text = (first_text + ', ' if first_text else '') + 'not shown'
        dodge = (f"{statistics.mean(r['dodge']):.1f} / {median(r['dodge']):.1f} / {max(r['dodge']):.1f} ms"
                 f" ({len(r['dodge'])})" if r['dodge'] else f"not measured: {r['nododge']}")
        runs = f" ({r['runs']} runs)" if r.get('runs', 1) > 1 else ''
        messages = f"{median(r['messages']):.2f}" if r['messages'] else '-'
        print(f"| {k}{runs} | {ms(median(r['dialog']))} ({first_text}) | {ms(median(r['attached']))} | {dodge} "
              f"| {us(median(r['tick']))} | {us(median(r['extra']))} ({us(median(r['alone']))}) "
              f"| {messages} "
              f"| {mb(median(r['pss']))} | {mb(median(r['uss']))} | {mb(median(r['peak']))} |")
    for s in skipped:
        print(f'\nSkipped: {s}')
    print('\nMedians of the runs and rounds; the extra is the compositor\'s CPU (with its XWayland, '
          'or the X server, or wineserver) per 100 ms tick with Zandrel watching, less the same '
          'processes in the round before without Zandrel, whose figure is in brackets.')

    for k in order:
        r = rows[k]
        if r['skip'] or not r['floor_label']:
            continue
        print(f"\nOn {k}, the floor: {r['floor_label']}: start-up {ms(median(r['floor_start']))}, "
              f"idle tick {us(median(r['floor_tick']))}, extra {us(median(r['floor_extra']))}, "
              f"USS {mb(median(r['floor_uss']))}; Zandrel against it: start-up "
              f"{median(r['dialog']) / median(r['floor_start']):.2f}x, idle tick "
              f"{median(r['tick']) / median(r['floor_tick']):.2f}x, extra "
              f"{median(r['extra'])} against {median(r['floor_extra'])} us, USS "
              f"{median(r['uss']) / median(r['floor_uss']):.2f}x.")

    if x11 is None:
        print('\nNo X11 figure: no goals.')
        return 0
    print('\nGoals against X11 in the same run:\n')
    print('| Desktop | Start-up at most 2x X11 (no title / attached) | Dodge mean within 5 ms of X11 '
          '| Idle tick at most 1.5x X11 | Extra at most 30 us | USS at most 1.2x X11 |')
    print('|---|---|---|---|---|---|')

    def verdict(ok, text):
        return f"{'met' if ok else 'NOT met'}: {text}"
    xd, xa, xt, xu = (median(x11[k]) for k in ('dialog', 'attached', 'tick', 'uss'))
    xm = statistics.mean(x11['dodge']) if x11['dodge'] else None
    for k in order:
        r = rows[k]
        if r['skip'] or r is x11:
            continue
        d, a, t, u, e = (median(r[k2]) for k2 in ('dialog', 'attached', 'tick', 'uss', 'extra'))
        cells = [verdict(d <= 2 * xd and a <= 2 * xa, f'{d / xd:.1f}x / {a / xa:.1f}x')]
        if r['dodge'] and xm is not None:
            m = statistics.mean(r['dodge'])
            cells.append(verdict(m <= xm + 5, f'{m - xm:+.1f} ms'))
        else:
            cells.append('not measured')
        cells.append(verdict(t <= 1.5 * xt, f'{t / xt:.2f}x'))
        # A figure whose rounds differ by more than twice the goal says nothing of it.
        if e > 30 and max(r['extra']) - min(r['extra']) > 60:
            cells.append(f"not resolved: {e:.0f} us, {min(r['extra'])} to {max(r['extra'])} us "
                         'over the rounds')
        else:
            cells.append(verdict(e <= 30, f'{e:.0f} us'))
        cells.append(verdict(u <= 1.2 * xu, f'{u / xu:.2f}x'))
        print(f"| {k} | {' | '.join(cells)} |")

    with open(plot, 'w') as f:
        f.write('# desktop dialog_ms attached_ms dodge_mean_ms dodge_max_ms tick_us extra_us uss_mb pss_mb\n')
        for k in order:
            r = rows[k]
            if r['skip']:
                continue
            name = k.replace(' ', '\\n', 1).replace('"', '')
            mean = statistics.mean(r['dodge']) if r['dodge'] else float('nan')
            top = max(r['dodge']) if r['dodge'] else float('nan')
            f.write(f"\"{name}\" {median(r['dialog']):.1f} {median(r['attached']):.1f} {mean:.1f} {top:.1f} "
                    f"{median(r['tick'])} {max(0, median(r['extra']))} {median(r['uss']) / 1024:.2f} "
                    f"{median(r['pss']) / 1024:.2f}\n")
    # The X11 figures, for the goals' lines.
    with open(plot + '.gp', 'w') as f:
        f.write(f'x11_dialog = {xd}; x11_attached = {xa}; x11_dodge = {xm if xm is not None else "NaN"}\n'
                f'x11_tick = {xt}; x11_uss = {xu / 1024}\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
