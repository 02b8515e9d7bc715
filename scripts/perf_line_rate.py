"""Line rate: 80-column lines written into the pty at a steady rate; the CPU
of the reader's process tree and of the X server over the feeding time."""
import glob
import os
import shutil
import subprocess
import threading
import time

from perf_common import Pty, note, paced_feed, process_tree, tree_cpu, wait_for, x_server_pid

# The steady line rates, bytes a second: a serial line at 115200 baud (8N1,
# 11 520 characters a second, of which about 10.5 kB of readings) and 1 MB/s.
LINE_RATES = [('115200 baud (10.5 kB/s)', 10500), ('1 MB/s', 1000000)]
LINE_RATE_READERS = [('tavrel', 'Tavrel'), ('xterm', 'picocom in xterm 150x60'),
                     ('alacritty', 'picocom in alacritty'), ('discard', 'picocom, output thrown away')]


def wine_pids(prefix):
    """Every process of the wine prefix: the program, its wine server and
    the prefix's helpers (their environment names the prefix)."""
    pids = set()
    mark = b'WINEPREFIX=' + prefix.encode() + b'\0'
    for environ in glob.glob('/proc/[0-9]*/environ'):
        try:
            with open(environ, 'rb') as f:
                if mark in f.read():
                    pids.add(int(environ.split('/')[2]))
        except OSError:
            continue
    return pids


def start_wine_tavrel(session, folder, pty):
    """Tavrel.exe under wine on the pty, linked as COM21 of the prefix."""
    prefix = session.args.wine_prefix
    link = os.path.join(prefix, 'dosdevices', 'com21')
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(pty.path, link)
    env = dict(session.env, WINEPREFIX=prefix, WINEDEBUG='-all')
    wine = shutil.which('wine64') or shutil.which('wine')
    return subprocess.Popen([wine, session.args.wine_program, '21'], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)


def end_wine(session):
    env = dict(session.env, WINEPREFIX=session.args.wine_prefix)
    subprocess.run(['wineserver', '-k'], env=env, capture_output=True, timeout=60)
    subprocess.run(['wineserver', '-w'], env=env, capture_output=True, timeout=60)


def line_rate_cost(session, root, pty, rate, seconds, pids_of=None):
    """(% of one core of root's process tree (or of the processes pids_of
    gives), % of the X server) while 80-column lines come in at rate for
    seconds."""
    pids_of = pids_of or (lambda: process_tree(root))
    server = x_server_pid(session.args.display)
    pids = pids_of()
    start_cpu = tree_cpu(pids | ({server} if server else set()))
    start = time.monotonic()
    stop = []
    writer = threading.Thread(target=paced_feed, args=(pty.master, rate, seconds, stop), daemon=True)
    writer.start()
    writer.join(seconds + 10)
    stop.append(True)
    elapsed = time.monotonic() - start
    end_cpu = tree_cpu(pids | pids_of() | ({server} if server else set()))
    program = sum(end_cpu[p] - start_cpu.get(p, 0.0) for p in end_cpu if p != server)
    xserver = end_cpu.get(server, 0.0) - start_cpu.get(server, 0.0) if server else None
    return 100.0 * program / elapsed, (100.0 * xserver / elapsed if xserver is not None else None)


def line_rate_row(session, reader, rate, seconds):
    """Starts the reader on a fresh pty, measures, stops it."""
    folder = session.fresh_dir()
    pty = Pty()
    process = None
    drain = None
    term = None
    pids_of = None
    try:
        if reader == 'wine':
            process = start_wine_tavrel(session, folder, pty)
            pids_of = lambda: wine_pids(session.args.wine_prefix)
            if not wait_for(lambda: glob.glob(os.path.join(folder, 'Tavrel', '*.log')), 60):
                return None
        elif reader == 'tavrel':
            process, window = session.start_tavrel_window(folder, [pty.path])
            if not window or not wait_for(lambda: glob.glob(os.path.join(folder, 'Tavrel', '*.log')), 15):
                return None
        elif reader in ('xterm', 'alacritty'):
            log = os.path.join(folder, 'picocom.log')
            inner = 'exec ' + ' '.join("'%s'" % a for a in session.picocom_command(pty.path, log))
            command, env = session.terminal_command(reader, inner)
            process = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       start_new_session=True)
            if not wait_for(lambda: os.path.exists(log), 20):
                return None
        else:
            process, term, drain, log = session.start_picocom_headless(folder, pty.path)
            if not wait_for(lambda: os.path.exists(log), 10):
                return None
        time.sleep(2.0)
        return line_rate_cost(session, process.pid, pty, rate, seconds, pids_of)
    finally:
        if process:
            session.stop_tree(process)
        if reader == 'wine':
            end_wine(session)
        if drain:
            drain.stop = True
            drain.join(2)
        if term:
            term.close()
        pty.close()

def line_rate_readers(session):
    """The readers of the table: Tavrel.exe under wine too when given; with
    --readers only those whose titles hold one of its words."""
    readers = LINE_RATE_READERS
    if getattr(session.args, 'wine_program', None):
        readers = readers + [('wine', 'Tavrel.exe under wine')]
    words = [w for w in (getattr(session.args, 'readers', '') or '').lower().split(',') if w]
    return [r for r in readers if not words or any(w in r[1].lower() for w in words)]


def line_rate_rows(session, seconds):
    """{(rate name, reader): (program %, X server %) or None}."""
    results = {}
    for rate_name, rate in LINE_RATES:
        for reader, _ in line_rate_readers(session):
            results[(rate_name, reader)] = line_rate_row(session, reader, rate, seconds)
            note('line rate %s %s: %s' % (rate_name, reader, results[(rate_name, reader)]))
    return results
