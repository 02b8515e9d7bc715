#!/usr/bin/env python3
"""Tavrel through ser2net on the loopback beside Tavrel on the pty itself:
the end-to-end rate and the CPU it costs, printed as one table. Not part of
the suites; run it with the release build on a display that is there:

    DISPLAY=:181 scripts/perf_ser2net.py --program build/release/tavrel

The stream is the one of scripts/perf_compare.py (80-column numbered lines,
20 MB by default), written into the master side of a fresh pty as fast as it
takes it. Rounds alternate between the readers and each rate is the median
of the rounds:
  - direct: `tavrel /dev/pts/N`;
  - through ser2net, RFC 2217: ser2net 4 serves the pty on 127.0.0.1 with
    `accepter: telnet(rfc2217),tcp,...` (its YAML written here) and Tavrel
    opens rfc2217://127.0.0.1:PORT;
  - through ser2net, raw: the same with `accepter: tcp,...` and tcp://.
ser2net gets a 64 KiB buffer towards the network and no character delay
(`dev-to-net-bufsize: 65536`, `chardelay: false`, as for any line that
carries bulk data); --ser2net-defaults leaves them at ser2net's defaults.
The clock stops when Tavrel's log holds the whole stream, which is then
compared with the stream byte for byte. CPU: utime + stime of Tavrel's
threads and of ser2net over the round, as a share of one core. The rate
through ser2net is given as a share of the direct rate (target 90%)."""
import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from perf_common import MB, Pty, cpu_seconds, file_size, note, stop_process, timed_feed, wait_for  # noqa: E402
from perf_end_to_end import median_rate  # noqa: E402
from perf_peers import Session as Runner  # noqa: E402

SER2NET_PORT = 42800


# ser2net's options for a line that carries bulk data: a 64 KiB buffer
# towards the network instead of its default, and no wait after each
# character before sending (--ser2net-defaults leaves them out).
BULK_OPTIONS = '  options:\n    dev-to-net-bufsize: 65536\n    chardelay: false\n'


def start_ser2net(folder, device, port, rfc2217, options):
    config = os.path.join(folder, 'ser2net.yaml')
    accepter = ('telnet(rfc2217),' if rfc2217 else '') + 'tcp,127.0.0.1,%d' % port
    with open(config, 'w') as f:
        f.write('%%YAML 1.1\n---\nconnection: &line\n  accepter: %s\n'
                '  connector: serialdev,%s,115200n82,local\n%s' % (accepter, device, options))
    output = open(os.path.join(folder, 'ser2net.txt'), 'wb')
    process = subprocess.Popen(['ser2net', '-n', '-d', '-c', config], stdout=output, stderr=subprocess.STDOUT,
                               start_new_session=True)
    output.close()

    def listening():
        with open('/proc/net/tcp') as f:
            return any(line.split()[1].endswith(':%04X' % port) and line.split()[3] == '0A'
                       for line in f.readlines()[1:])
    wait_for(listening, 10)
    return process


def round_tavrel(runner, kind):
    """One round: seconds, Tavrel's CPU seconds, ser2net's CPU seconds."""
    folder = runner.fresh_dir()
    pty = Pty()
    server = None
    try:
        if kind == 'direct':
            name = pty.path
        else:
            options = '' if runner.args.ser2net_defaults else BULK_OPTIONS
            server = start_ser2net(folder, pty.path, SER2NET_PORT, kind == 'rfc2217', options)
            name = '%s://127.0.0.1:%d' % (kind, SER2NET_PORT)
        process, window = runner.start_tavrel_window(folder, [name])
        try:
            log = wait_for(lambda: glob.glob(os.path.join(folder, 'Tavrel', '*.log')), 15)
            if not log or not window or process.poll() is not None:
                runner.problems.append('%s: no log file or no visible window' % kind)
                return None
            time.sleep(1.5)  # the negotiation's one-second wait for answers is over
            log = log[0]
            size = len(runner.stream)
            tavrel_before = cpu_seconds(process.pid)
            server_before = cpu_seconds(server.pid) if server else 0
            seconds = timed_feed(pty, runner.stream, lambda: file_size(log) >= size, runner.timeout)
            tavrel_cpu = cpu_seconds(process.pid) - tavrel_before
            server_cpu = cpu_seconds(server.pid) - server_before if server else 0
            if seconds is None:
                runner.problems.append('%s: the log did not fill within %d s' % (kind, runner.timeout))
                return None
            stop_process(process)
            if not runner.check_log(kind, log):
                return None
            return seconds, tavrel_cpu, server_cpu
        finally:
            stop_process(process)
    finally:
        if server:
            stop_process(server)
        pty.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--program', required=True)
    parser.add_argument('--display', default=os.environ.get('DISPLAY', ''))
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--megabytes', type=float, default=20)
    parser.add_argument('--timeout', type=int, default=60, help='most seconds for one round')
    parser.add_argument('--ser2net-defaults', action='store_true',
                        help="ser2net with its default buffer and character delay")
    args = parser.parse_args()
    if not args.display:
        sys.exit('perf: no display (give --display or DISPLAY)')
    for tool in ('ser2net', 'xdotool'):
        if not shutil.which(tool):
            sys.exit('perf: %s is missing' % tool)
    runner = Runner(args)
    load_before = os.getloadavg()[0]
    kinds = [('direct', 'Tavrel on the pty'), ('rfc2217', 'Tavrel through ser2net, RFC 2217'),
             ('tcp', 'Tavrel through ser2net, raw TCP')]
    results = {kind: [] for kind, _ in kinds}
    for r in range(args.rounds):
        for kind, _ in kinds:
            result = round_tavrel(runner, kind)
            results[kind].append(result)
            note('round %d %-8s %s' % (r + 1, kind, '%.2f s' % result[0] if result else 'failed'))
    load_after = os.getloadavg()[0]
    direct = median_rate(runner, [r[0] if r else None for r in results['direct']])
    print('Machine: %d cores, load %.2f before, %.2f after (1-minute average)' %
          (os.cpu_count(), load_before, load_after))
    print()
    print('ser2net: %s' % ('its defaults' if args.ser2net_defaults else 'dev-to-net-bufsize 65536, no chardelay'))
    print()
    print('| %.0f MB of 80-column lines, median of %d | rate | share of direct | CPU Tavrel | CPU ser2net |' %
          (len(runner.stream) / MB, args.rounds))
    print('|---|---|---|---|---|')
    for kind, title in kinds:
        good = [r for r in results[kind] if r]
        rate = median_rate(runner, [r[0] for r in good])
        if not rate:
            print('| %s | failed | | | |' % title)
            continue
        share = ''
        if kind != 'direct' and direct:
            share = '%.0f%% (target >= 90%%): %s' % (100 * rate / direct, 'ok' if rate >= 0.9 * direct
                                                    else 'MISSES TARGET')
        tavrel = statistics.median(100 * r[1] / r[0] for r in good)
        server = statistics.median(100 * r[2] / r[0] for r in good) if kind != 'direct' else None
        print('| %s | %.1f MB/s | %s | %.0f%% | %s |' % (title, rate, share, tavrel,
                                                          '%.0f%%' % server if server is not None else '-'))
    if runner.problems:
        print()
        for problem in runner.problems:
            print('problem: ' + problem)
    shutil.rmtree(runner.work, ignore_errors=True)
    return 1 if runner.problems else 0


if __name__ == '__main__':
    sys.exit(main())
