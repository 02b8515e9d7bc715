"""The tables the performance script prints: the main table (end to end,
idle, memory, benchmarks), the line-rate table and the latency table."""
import os
import statistics

from perf_common import MB
from perf_latency import LATENCY_CONDITIONS, LATENCY_READERS, percentile
from perf_line_rate import LINE_RATES, line_rate_readers


def machine_line(load_before, load_after):
    return 'Machine: %d cores, load %.2f before, %.2f after (1-minute average)' % (
        os.cpu_count(), load_before, load_after)


def format_rate(rate):
    return '%.1f MB/s' % rate if rate else 'failed'


def line_rate_table(session, results, seconds):
    """The line-rate rows as a Markdown table."""
    readers = line_rate_readers(session)
    lines = ['Line rate: 80-column lines at a steady rate for %.0f s; CPU of the whole process tree '
             'plus the X server\'s, as a share of one core' % seconds, '',
             '| line rate | ' + ' | '.join(title for _, title in readers) + ' |',
             '|---|' + '---|' * len(readers)]
    for rate_name, _ in LINE_RATES:
        cells = []
        for reader, _ in readers:
            r = results.get((rate_name, reader))
            if not r:
                cells.append('n/a')
            elif r[1] is None:
                cells.append('%.1f%% (no X server found)' % r[0])
            else:
                cells.append('%.1f%% (%.1f + X server %.1f)' % (r[0] + r[1], r[0], r[1]))
        lines.append('| %s | %s |' % (rate_name, ' | '.join(cells)))
    return '\n'.join(lines)


def idle_table(session, idle):
    """The rows of the idle figures."""
    table = [('Idle, CPU over %.0f s (target < 1%%)' % session.args.idle_seconds, '', '')]
    for name, value, remark in idle:
        if value is None:
            table.append(('  ' + name, 'n/a', remark))
        else:
            verdict = 'ok' if value < 1 else 'MISSES TARGET'
            table.append(('  ' + name, '%.2f %%' % value, verdict + ('; ' + remark if remark else '')))
    return table


def main_table(session, reader_names, times, rates, rounds, idle, benchmarks):
    """The rows (what, figure, remark) of the main table."""
    tavrel = rates.get('Tavrel (window, log)')
    table = []
    table.append(('End to end, %.0f MB of 80-column lines, median of %d' %
                  (len(session.stream) / MB, rounds), '', ''))
    for name in reader_names:
        ratio = ''
        if name == 'Tavrel recording (-R)' and tavrel and rates[name]:
            share = rates[name] / tavrel
            ratio = '%.0f%% of the rate without (target >= 90%%): %s' % (
                100 * share, 'ok' if share >= 0.9 else 'MISSES TARGET')
        elif name != 'Tavrel (window, log)' and tavrel and rates[name]:
            ratio = 'Tavrel %.2fx' % (tavrel / rates[name])
        round_times = ' '.join('%.2f' % s if s else '-' for s in times[name])
        table.append(('  ' + name, format_rate(rates[name]), ratio + ('  (rounds, s: %s)' % round_times)))
    table += idle_table(session, idle)
    table.append(('Memory (target < 64 MB)', '', ''))
    peak = session.peak_kb / 1024
    table.append(('  Tavrel peak resident, receiving', '%.1f MB' % peak if peak else 'n/a',
                  ('ok' if peak < 64 else 'MISSES TARGET') if peak else ''))
    table.append(('Benchmarks (release build)', '', ''))
    for b in benchmarks:
        table.append(benchmark_row(b))
    return table


def benchmark_row(b):
    name = b.get('name', '')
    if b.get('error_occurred'):
        return ('  ' + name, 'n/a', b.get('error_message', ''))
    if 'core_pct_at_115200' in b:
        return ('  ' + name, '%.1f MB/s' % (b['bytes_per_second'] / MB),
                '%.3f%% of a core on a saturated 115200 baud line' % b['core_pct_at_115200'])
    if 'bytes_per_second' in b and 'longest_wait_ms' not in b:
        return ('  ' + name, '%.1f MB/s' % (b['bytes_per_second'] / MB), '')
    if 'cells/line' in b:
        return ('  ' + name, '%.0f cells/line' % b['cells/line'],
                'sent %.0f px/line' % b.get('sent px/line', 0))
    if 'longest_wait_ms' in b:
        return ('  ' + name, '%.2f ms longest wait' % b['longest_wait_ms'],
                'p99.9 %.1f us, p99.99 %.1f us, writer %.1f MB/s' %
                (b.get('p999_wait_us', 0), b.get('p9999_wait_us', 0),
                 b.get('bytes_per_second', 0) / MB))
    unit = b.get('time_unit', 'ns')
    scale = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}[unit]
    ms = b['real_time'] * scale
    remark = ''
    if name.startswith('BM_Paint'):
        remark = 'full repaint, target < 4 ms: ' + ('ok' if ms < 4 else 'MISSES TARGET')
    return ('  ' + name, '%.2f ms' % ms, remark)


def markdown(table):
    """Rows of (what, figure, remark) as a Markdown table."""
    width = max(len(row[0]) for row in table)
    value_width = max(len(row[1]) for row in table)
    lines = ['| %s | %s | %s |' % ('what'.ljust(width), 'figure'.ljust(value_width), 'ratio / remark'),
             '|%s|%s|%s|' % ('-' * (width + 2), '-' * (value_width + 2), '-' * 16)]
    for what, value, remark in table:
        lines.append('| %s | %s | %s |' % (what.ljust(width), value.ljust(value_width), remark))
    return '\n'.join(lines)


def latency_table(results, samples):
    """The latency rows as a Markdown table, one column a reader and a
    condition."""
    columns = [(condition, title) for condition, _ in LATENCY_CONDITIONS for title, _ in LATENCY_READERS]
    lines = ['Latency: a line written into the pty to its pixels read back from the X server, '
             '%d samples (targets for Tavrel: at idle median <= 4 ms and 99th percentile <= 10 ms; '
             'under the stream 99th percentile <= 17 ms)' % samples, '',
             '| ms | ' + ' | '.join('%s, %s' % (title, condition) for condition, title in columns) + ' |',
             '|---|' + '---|' * len(columns)]
    for name, pick in (('median', statistics.median), ('90th percentile', lambda t: percentile(t, 0.9)),
                       ('99th percentile', lambda t: percentile(t, 0.99)), ('most', max)):
        cells = ['%.1f' % pick(results[c]) if results.get(c) else 'n/a' for c in columns]
        lines.append('| %s | %s |' % (name, ' | '.join(cells)))
    return '\n'.join(lines)
