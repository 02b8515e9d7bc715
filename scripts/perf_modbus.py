"""The modbus monitor on a busy line: a master's requests and its slaves'
answers back to back at 115200 baud (11 520 characters a second, what is
due every 5 ms, so frames come split across reads and with no gap between
them), into Tavrel's modbus monitor (Ctrl+B) without and with the analyser
(-a). The figure is the CPU time of Tavrel's process and of the X server
over the feeding time, as a share of one core; the rounds alternate between
the two ways and each figure is the median. The analyser's cost is the
difference of Tavrel's own shares (its decode lines painted included)."""
import os
import statistics
import sys
import threading
import time

from perf_common import Pty, note, paced_feed, process_tree, tree_cpu, x_server_pid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests'))
from modbus_rtu import modbus_crc  # noqa: E402

MODBUS_RATE = 11520
MODBUS_WAYS = [('monitor', [], 'modbus monitor'), ('analyser', ['-a'], 'modbus monitor with -a')]


def crc16(frame):
    return bytes(frame) + modbus_crc(frame)


def busy_line():
    """Transactions of a master with slaves 1 to 4, for ever: a read of ten
    holding registers and its answer, a single write and its echo, a read
    of coils answered with an exception."""
    n = 0
    while True:
        slave = n % 4 + 1
        yield crc16([slave, 0x03, 0x00, 0x10, 0x00, 0x0A])
        yield crc16([slave, 0x03, 20] + [(i * 7 + n) & 0xFF for i in range(20)])
        yield crc16([slave, 0x06, 0x00, 0x20, n >> 8 & 0xFF, n & 0xFF]) * 2
        yield crc16([slave, 0x01, 0x00, 0x00, 0x00, 0x08])
        yield crc16([slave, 0x81, 0x02])
        n += 1


def monitor_cost(session, arguments, seconds):
    """(Tavrel %, X server %) with the monitor running on the busy line, or
    None when the program did not come up."""
    folder = session.fresh_dir()
    pty = Pty()
    process, window = session.start_tavrel_window(folder, arguments + [pty.path])
    try:
        if not window:
            return None
        time.sleep(1.0)
        session.xdotool('windowfocus', '--sync', window)
        session.xdotool('key', '--clearmodifiers', 'ctrl+b')
        time.sleep(1.0)
        server = x_server_pid(session.args.display)
        pids = process_tree(process.pid) | ({server} if server else set())
        start_cpu = tree_cpu(pids)
        start = time.monotonic()
        stop = []
        writer = threading.Thread(target=paced_feed, args=(pty.master, MODBUS_RATE, seconds, stop, busy_line()),
                                  daemon=True)
        writer.start()
        writer.join(seconds + 10)
        stop.append(True)
        elapsed = time.monotonic() - start
        end_cpu = tree_cpu(pids)
        if process.poll() is not None:
            return None
        program = sum(end_cpu[p] - start_cpu.get(p, 0.0) for p in end_cpu if p != server)
        xserver = end_cpu.get(server, 0.0) - start_cpu.get(server, 0.0) if server else 0.0
        return 100.0 * program / elapsed, 100.0 * xserver / elapsed
    finally:
        session.stop_tree(process)
        pty.close()


def modbus_rows(session, seconds, rounds):
    """{way: [(Tavrel %, X %), ...]} over the rounds."""
    results = {way: [] for way, _, _ in MODBUS_WAYS}
    for _ in range(rounds):
        for way, arguments, _ in MODBUS_WAYS:
            cost = monitor_cost(session, arguments, seconds)
            note('modbus %s: %s' % (way, cost))
            if cost:
                results[way].append(cost)
    return results


def modbus_table(results, seconds):
    lines = ['Modbus monitor on a busy 115200 baud line (frames back to back, %.0f s a round, median of the '
             'rounds); CPU as a share of one core' % seconds, '',
             '| way | Tavrel | X server | together |', '|---|---|---|---|']
    medians = {}
    for way, _, title in MODBUS_WAYS:
        costs = results.get(way) or []
        if not costs:
            lines.append('| %s | n/a | n/a | n/a |' % title)
            continue
        program = statistics.median(c[0] for c in costs)
        xserver = statistics.median(c[1] for c in costs)
        medians[way] = program
        lines.append('| %s | %.2f%% | %.2f%% | %.2f%% |' % (title, program, xserver, program + xserver))
    if len(medians) == 2:
        lines.append('')
        lines.append("The analyser's cost (Tavrel with -a less Tavrel without): %.2f%% of a core"
                     % (medians['analyser'] - medians['monitor']))
    return '\n'.join(lines)
