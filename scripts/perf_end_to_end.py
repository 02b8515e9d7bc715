"""The end-to-end round: one stream written into a fresh pty as fast as it
takes it, the clock stopped when the reader has all of it (Tavrel and its
recording, picocom in alacritty and xterm, picocom without a window, cat)."""
import glob
import os
import signal
import statistics
import struct
import subprocess
import time

from perf_common import MB, Pty, file_size, note, status_kb, stop_process, timed_feed, wait_for


def check_recording(session, path):
    """The received packets of Tavrel's recording hold the stream."""
    try:
        with open(path, 'rb') as f:
            data = f.read()
    except OSError:
        session.problems.append('Tavrel -R: no capture file')
        return False
    received, at = [], 0
    while at + 12 <= len(data):
        kind, length = struct.unpack_from('<II', data, at)
        if length < 12:
            break
        if kind == 6:
            count = struct.unpack_from('<I', data, at + 20)[0]
            body = data[at + 28:at + 28 + count]
            options = data[at + 28 + (count + 3) // 4 * 4:at + length - 4]
            if len(options) >= 8 and struct.unpack_from('<HHI', options)[0] == 2 \
                    and struct.unpack_from('<HHI', options)[2] & 3 == 1:
                received.append(body)
        at += length
    if b''.join(received) != session.stream:
        session.problems.append('Tavrel -R: the recording differs from the stream')
        return False
    return True


def round_tavrel(session, record=False):
    folder = session.fresh_dir()
    pty = Pty()
    process, window = session.start_tavrel_window(folder, (['-R'] if record else []) + [pty.path])
    try:
        log = wait_for(lambda: glob.glob(os.path.join(folder, 'Tavrel', '*.log')), 15)
        if not log or not window or process.poll() is not None:
            session.problems.append('Tavrel: no log file or no visible window')
            return None
        time.sleep(1.0)
        if session.shared_pty(pty, {process.pid}):
            return 'shared'
        log = log[0]
        size = len(session.stream)
        seconds = timed_feed(pty, session.stream, lambda: file_size(log) >= size, session.timeout)
        peak = status_kb(process.pid, 'VmHWM')
        if peak:
            session.peak_kb = max(session.peak_kb, peak)
        if seconds is None:
            session.problems.append('Tavrel: the log did not fill within %d s' % session.timeout)
            return None
        stop_process(process)
        if record and not check_recording(session, log[:-4] + '.pcapng'):
            return None
        return seconds if session.check_log('Tavrel', log) else None
    finally:
        stop_process(process)
        if pty not in session.spoiled:
            pty.close()

# ----------------------------------------------------------- picocom


def round_picocom_terminal(session, terminal):
    folder = session.fresh_dir()
    pty = Pty()
    log = os.path.join(folder, 'picocom.log')
    pidfile = os.path.join(folder, 'picocom.pid')
    inner = 'echo $$ > %s; exec %s' % (pidfile, ' '.join("'%s'" % a for a in
                                                       session.picocom_command(pty.path, log)))
    command, env = session.terminal_command(terminal, inner)
    process = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    picocom = None
    try:
        ready = wait_for(lambda: os.path.exists(log) and file_size(pidfile) > 0, 20)
        if not ready:
            session.problems.append('%s: picocom did not start' % terminal)
            return None
        with open(pidfile) as f:
            picocom = int(f.read().strip())
        time.sleep(1.0)
        if session.shared_pty(pty, {picocom}):
            return 'shared'
        size = len(session.stream)
        seconds = timed_feed(pty, session.stream, lambda: file_size(log) >= size, session.timeout)
        if seconds is None:
            session.problems.append('picocom in %s: the log did not fill within %d s' %
                                 (terminal, session.timeout))
            return None
        return seconds if session.check_log('picocom in ' + terminal, log) else None
    finally:
        if picocom:
            try:
                os.kill(picocom, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            stop_process(process)
        if pty not in session.spoiled:
            pty.close()

def round_picocom_discard(session):
    folder = session.fresh_dir()
    pty = Pty()
    process, term, drain, log = session.start_picocom_headless(folder, pty.path)
    try:
        if not wait_for(lambda: os.path.exists(log), 10) or process.poll() is not None:
            session.problems.append('picocom without a window did not start')
            return None
        time.sleep(1.0)
        if session.shared_pty(pty, {process.pid}):
            return 'shared'
        before = drain.count
        size = len(session.stream)
        seconds = timed_feed(pty, session.stream,
                             lambda: file_size(log) >= size and drain.count - before >= size,
                             session.timeout)
        if seconds is None:
            session.problems.append('picocom without a window: not all through within %d s' %
                                 session.timeout)
            return None
        return seconds if session.check_log('picocom without a window', log) else None
    finally:
        stop_process(process)
        drain.stop = True
        drain.join(2)
        if pty not in session.spoiled:
            pty.close()
        term.close()

# --------------------------------------------------------------- cat

def round_cat(session):
    folder = session.fresh_dir()
    pty = Pty()
    out = os.path.join(folder, 'cat.out')
    with open(out, 'wb') as sink:
        process = subprocess.Popen(['cat', pty.path], stdout=sink, stdin=subprocess.DEVNULL,
                                   start_new_session=True)
    try:
        time.sleep(1.0)
        if session.shared_pty(pty, {process.pid}):
            return 'shared'
        size = len(session.stream)
        seconds = timed_feed(pty, session.stream, lambda: file_size(out) >= size, session.timeout)
        if seconds is None:
            session.problems.append('cat: not all through within %d s' % session.timeout)
            return None
        return seconds if session.check_log('cat', out) else None
    finally:
        stop_process(process)
        if pty not in session.spoiled:
            pty.close()

# -------------------------------------------------------------- idle


def readers(session):
    """(name, round) of every reader, in the order the rounds alternate;
    with --readers only those whose name holds one of its words."""
    every = [
        ('Tavrel (window, log)', lambda: round_tavrel(session)),
        ('Tavrel recording (-R)', lambda: round_tavrel(session, record=True)),
        ('picocom in alacritty', lambda: round_picocom_terminal(session, 'alacritty')),
        ('picocom in xterm 150x60', lambda: round_picocom_terminal(session, 'xterm')),
        ('picocom, output thrown away', lambda: round_picocom_discard(session)),
        ('cat of the pty', lambda: round_cat(session)),
    ]
    words = (session.args.readers or '').lower().split(',')
    return [r for r in every if not session.args.readers or any(w and w in r[0].lower() for w in words)]


def run_rounds(session, rounds):
    """{reader name: [seconds or None per round]}, rounds alternating."""
    order = readers(session)
    times = {name: [] for name, _ in order}
    for r in range(rounds):
        for name, run in order:
            seconds = session.rounds_with_fresh_pty(run)
            times[name].append(seconds)
            note('round %d %-28s %s' % (r + 1, name, '%.2f s' % seconds if seconds else 'failed'))
    return times


def median_rate(session, seconds):
    good = [s for s in seconds if s]
    if not good:
        return None
    return len(session.stream) / MB / statistics.median(good)
