"""Idle cost: CPU time of Tavrel's threads while nothing arrives (a quiet
port, the echo-test prompt, the modbus monitor, the speed test, the
fatal-error prompt and "-- aborted")."""
import time

from perf_common import Pty, cpu_seconds, stop_process, thread_cpu_seconds


def measure_cpu(session, pid):
    """(% of one core over the idle time, the busiest threads' shares)."""
    seconds = session.args.idle_seconds
    start_threads = thread_cpu_seconds(pid)
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    end_cpu, end = cpu_seconds(pid), time.monotonic()
    end_threads = thread_cpu_seconds(pid)
    elapsed = end - start
    shares = []
    for tid, (name, used) in end_threads.items():
        before = start_threads.get(tid, (name, 0.0))[1]
        shares.append((100.0 * (used - before) / elapsed, tid, name))
    shares.sort(reverse=True)
    split = ', '.join('%s %.2f %%' % ('main thread' if tid == pid else 'thread %d' % tid, share)
                      for share, tid, name in shares[:3] if share > 0)
    return 100.0 * (end_cpu - start_cpu) / elapsed, split


def tool_row(session, process, window, key, name, answer=None):
    """The cost of a comm-port tool started with key (and its prompt's
    answer) on a quiet port, then any key to stop it."""
    session.xdotool('windowfocus', '--sync', window)
    session.xdotool('key', '--clearmodifiers', key)
    if answer:
        time.sleep(0.5)
        session.xdotool('type', answer)
        session.xdotool('key', '--clearmodifiers', 'Return')
    time.sleep(2.0)
    if process.poll() is not None:
        return (name, None, 'program ended after %s (status %d)' % (key, process.returncode))
    row = (name,) + measure_cpu(session, process.pid)
    session.xdotool('key', '--clearmodifiers', 'space')
    time.sleep(1.0)
    return row


def idle_rows(session):
    rows = []
    # The modbus monitor (Ctrl+B) and the speed test (Ctrl+W) on a quiet
    # port, beside the echo server (Ctrl+R, gap 20 ms): each waits on the port.
    folder = session.fresh_dir()
    pty = Pty()
    process, window = session.start_tavrel_window(folder, [pty.path])
    try:
        for key, name, answer in (('ctrl+b', 'idle, modbus monitor', None), ('ctrl+w', 'idle, speed test', None),
                                  ('ctrl+r', 'idle, echo server', '20')):
            rows.append(tool_row(session, process, window, key, name, answer) if window
                        else (name, None, 'no window'))
    finally:
        stop_process(process)
        pty.close()
    # A quiet port; then Ctrl+Q on the same program for the echo test.
    folder = session.fresh_dir()
    pty = Pty()
    process, window = session.start_tavrel_window(folder, [pty.path])
    try:
        if not window:
            rows.append(('idle, quiet port', None, 'no window'))
            rows.append(('idle, echo-test prompt', None, 'no window'))
        else:
            time.sleep(2.0)
            rows.append(('idle, quiet port',) + measure_cpu(session, process.pid))
            before = session.screenshot_hash(window)
            session.xdotool('windowfocus', '--sync', window)
            session.xdotool('key', '--clearmodifiers', 'ctrl+q')
            time.sleep(2.0)
            after = session.screenshot_hash(window)
            if process.poll() is not None:
                rows.append(('idle, echo-test prompt', None,
                             'program ended after Ctrl+Q (status %d)' % process.returncode))
            elif before is not None and before == after:
                rows.append(('idle, echo-test prompt', None,
                             'not available: Ctrl+Q does nothing in this build'))
            else:
                rows.append(('idle, echo-test prompt',) + measure_cpu(session, process.pid))
    finally:
        stop_process(process)
        pty.close()
    # The fatal-error prompt, then "-- aborted" after a key.
    folder = session.fresh_dir()
    # (-q is no option: the arguments are refused.)
    process, window = session.start_tavrel_window(folder, ['-q', '1'])
    try:
        if not window:
            rows.append(('idle, fatal-error prompt', None, 'no window'))
            rows.append(('idle, "-- aborted"', None, 'no window'))
        else:
            time.sleep(2.0)
            rows.append(('idle, fatal-error prompt',) + measure_cpu(session, process.pid))
            session.xdotool('windowfocus', '--sync', window)
            session.xdotool('key', '--clearmodifiers', 'Return')
            time.sleep(2.0)
            if process.poll() is not None:
                status = process.returncode
                said = ('killed by signal %d' % -status) if status < 0 else 'exit status %d' % status
                rows.append(('idle, "-- aborted"', None, 'program ended after the key (%s)' % said))
            else:
                rows.append(('idle, "-- aborted"',) + measure_cpu(session, process.pid))
    finally:
        stop_process(process)
    return rows
