#!/usr/bin/env python3
"""The receive loop's end-to-end rate with and without a script beside it:
Tavrel (the release build) in its window on a private Xvfb display, a pty as
its line, and megabytes of text lines written to it as fast as the pty takes
them; the rate is the stream's size over the time until the log holds all of
it. Rounds alternate between a plain session and one running a script that
waits in expect for text that never comes (it looks at the newest 16 KiB
after every read). The rate is the median of the rounds. Not part of CI; run
it on a quiet machine:

    python3 scripts/perf_script.py --program build/release/tavrel --size 20 --rounds 3
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

WAITING_SCRIPT = 'tavrel.expect("never seen %d+", "nor (this)", 86400000)\n'


def make_stream(size):
    lines = []
    total = 0
    n = 0
    while total < size:
        line = ('reading %07d  G %9.3f kg  T 2.150 kg  N %9.3f kg  stable\r\n' % (n, n * 0.001, n * 0.001 - 2.15)).encode()
        lines.append(line)
        total += len(line)
        n += 1
    return b''.join(lines)


def log_size(folder):
    names = [n for n in os.listdir(folder) if n.endswith('.log')] if os.path.isdir(folder) else []
    return os.path.getsize(os.path.join(folder, names[0])) if names else 0


def one_round(program, display, data, script):
    work = tempfile.mkdtemp(prefix='tavrel-perf-script-')
    master, slave = os.openpty()
    args = [program]
    if script:
        path = os.path.join(work, 'wait.lua')
        with open(path, 'w') as f:
            f.write(WAITING_SCRIPT)
        args += ['-d', '3600', '-x', path]
    args.append(os.ttyname(slave))
    env = dict(os.environ, DISPLAY=':%d' % display, PONDRAREGISTRY=os.path.join(work, 'registry'))
    process = subprocess.Popen(args, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(2.0)  # the window up, the port open
        folder = os.path.join(work, 'Tavrel')
        start = time.monotonic()
        writer = threading.Thread(target=_write_all, args=(master, data))
        writer.start()
        while log_size(folder) < len(data):
            if time.monotonic() - start > 300:
                raise RuntimeError('the log did not reach the stream\'s size')
            time.sleep(0.01)
        seconds = time.monotonic() - start
        writer.join()
        return len(data) / 1e6 / seconds
    finally:
        process.terminate()
        process.wait(timeout=20)
        os.close(master)
        os.close(slave)
        shutil.rmtree(work, ignore_errors=True)


def _write_all(fd, data):
    view = memoryview(data)
    while view:
        written = os.write(fd, view[:65536])
        view = view[written:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--program', default='build/release/tavrel')
    parser.add_argument('--size', type=float, default=20, help='megabytes per round')
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--display', type=int, default=379)
    options = parser.parse_args()
    xvfb = subprocess.Popen(['Xvfb', ':%d' % options.display, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        data = make_stream(int(options.size * 1e6))
        rates = {False: [], True: []}
        for _ in range(options.rounds):
            for script in (False, True):
                rates[script].append(one_round(os.path.abspath(options.program), options.display, data, script))
        plain = statistics.median(rates[False])
        beside = statistics.median(rates[True])
        print('| %.0f MB of text lines, end to end (median of %d rounds) | MB/s |' % (options.size, options.rounds))
        print('| --- | --- |')
        print('| Tavrel | %.1f |' % plain)
        print('| Tavrel beside a script waiting in expect | %.1f (%+.1f %%) |' % (beside, (beside / plain - 1) * 100))
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=10)
    return 0


if __name__ == '__main__':
    sys.exit(main())
