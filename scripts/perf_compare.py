#!/usr/bin/env python3
"""Tavrel's performance side by side with the pipeline a user would otherwise
run, printed as one table. scripts/perf.sh installs the tools, builds the
release build, starts an Xvfb display and runs this; it can also be run by
hand against a display that is already there:

    DISPLAY=:181 scripts/perf_compare.py --program build/release/tavrel \\
        --benchmarks build/release/benchmarks/tavrel_benchmarks

How each figure is measured:

End to end. One stream of 80-column text lines (80 printable characters and
CR LF, each line numbered), written into the master side of a fresh pty as
fast as the pty takes it, in blocking 64 KiB writes, by a thread of this
script. The clock starts just before the first byte is written. Every reader
is started first and given a moment to settle; rounds alternate between the
readers (Tavrel, Tavrel -R, alacritty, xterm, picocom without a window, cat),
and each rate is the median of the rounds: megabytes (10^6 bytes) over
seconds.
  - Tavrel: `tavrel /dev/pts/N` in a fresh working folder, its window shown
    on the display. The clock stops when the log file (Tavrel/<port> <date>
    NNN.log) holds the whole stream; the log is then compared with the
    stream byte for byte.
  - Tavrel recording: the same with -R; after the round the received
    packets of the capture file beside the log are compared with the stream
    too. Its rate as a share of the rate without recording (target 90%).
  - picocom in alacritty / in xterm (150 x 60 cells both): picocom
    --logfile in the terminal window. picocom writes each block it reads to
    its log file just before it writes the same block to the terminal, and
    reads the next block only once the terminal has taken it, so the clock
    stops when the log file holds the whole stream (the terminal is then at
    most one pty buffer behind). The log is compared with the stream too.
  - picocom without a window: picocom's terminal is a second pty whose
    master this script reads and throws away; the clock stops when the log
    holds the whole stream and the whole stream has come out of that pty.
  - cat: `cat /dev/pts/N > file`; the clock stops when the file holds the
    whole stream.
  picocom runs in a session of its own (its SIGTERM handler signals its
  whole process group). Before the first byte the script checks that no
  other process has the pty open (a program left running on a shared
  machine may keep reopening a pty path it once had): such a pty is set
  aside and the round runs again on a new one.

Idle: CPU time of all the process's threads (utime + stime of
/proc/<pid>/stat) over the measuring time, as a percentage of one core.
  - quiet port: Tavrel on a pty nobody writes to.
  - fatal-error prompt: `tavrel -x 1` shows the help and waits for a key.
  - "-- aborted": that prompt answered with Return: the program waits for
    the window to be closed.
  - echo-test prompt: Ctrl+Q typed into the window of Tavrel on a quiet
    port; when the window does not change after it, the build has no echo
    test yet and the row says so.

Line rate: 80-column lines (numbered, as above) written into the pty at a
steady rate, what is due every 5 ms, for 15 s (--line-rate-seconds): 10.5
kB/s (a serial line at 115200 baud) and 1 MB/s. The figure is the CPU time
(utime + stime) of the reader's whole process tree (Tavrel; the terminal
window with picocom in it; picocom alone) plus that of the X server of the
display, over the feeding time, as a share of one core. --only-line-rate
measures this table alone.

Memory: Tavrel's peak resident size (VmHWM of /proc/<pid>/status) at the end
of each end-to-end round, the largest of the rounds.

Benchmarks: the release build's Google Benchmark program, writer and
receive benchmarks (bytes per second), and the window benchmarks (a full
repaint of 150 x 60 cells, the longest ScreenLock wait of a writer while the
window repaints).
"""
import argparse
import fcntl
import glob
import hashlib
import json
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import tty

MB = 1e6
CLOCK_TICKS = os.sysconf('SC_CLK_TCK')


def note(text):
    print('perf: ' + text, file=sys.stderr, flush=True)


def make_stream(size):
    """Whole 80-column lines, numbered, about size bytes."""
    lines = []
    total = 0
    n = 0
    filler = ''.join(chr(ord('a') + i % 26) for i in range(80))
    while total + 82 <= size:
        head = 'Weight %07d kg ' % n
        line = (head + filler[len(head):]).encode('ascii') + b'\r\n'
        lines.append(line)
        total += len(line)
        n += 1
    return b''.join(lines)


class Pty:
    """A pty in raw mode on both sides; this script keeps both ends open."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.master)
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)

    def close(self):
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


class Drain(threading.Thread):
    """Reads a pty master and throws the bytes away, counting them."""

    def __init__(self, fd):
        super().__init__(daemon=True)
        self.fd = fd
        self.count = 0
        self.stop = False

    def run(self):
        while not self.stop:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 1 << 16)
            except OSError:
                return
            if not data:
                return
            self.count += len(data)


def feed(fd, data, started):
    """Writes data into the pty master as fast as it takes it."""
    flags = fcntl.fcntl(fd, fcntl.F_GETFL)
    fcntl.fcntl(fd, fcntl.F_SETFL, flags & ~os.O_NONBLOCK)
    view = memoryview(data)
    started.append(time.monotonic())
    pos = 0
    while pos < len(view):
        try:
            pos += os.write(fd, view[pos:pos + 65536])
        except OSError:
            return


def file_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def wait_for(condition, timeout, interval=0.02):
    limit = time.monotonic() + timeout
    while time.monotonic() < limit:
        result = condition()
        if result:
            return result
        time.sleep(interval)
    return None


def timed_feed(pty, data, done, timeout):
    """Feeds the stream; returns the seconds until done() holds, or None."""
    started = []
    writer = threading.Thread(target=feed, args=(pty.master, data, started), daemon=True)
    writer.start()
    finished = wait_for(done, timeout, interval=0.002)
    end = time.monotonic()
    if not finished:
        return None
    writer.join(5)
    return end - started[0]


def cpu_seconds(pid):
    """utime + stime of the whole process (all its threads), in seconds."""
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def thread_cpu_seconds(pid):
    """{thread id: (name, utime + stime in seconds)} of every thread."""
    threads = {}
    for task in glob.glob('/proc/%d/task/*' % pid):
        try:
            with open(task + '/stat') as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index('(') + 1:text.rindex(')')]
        fields = text.rsplit(')', 1)[1].split()
        threads[int(os.path.basename(task))] = (name, (int(fields[11]) + int(fields[12])) / CLOCK_TICKS)
    return threads


def other_holders(path, allowed):
    """Processes other than this script and the allowed ones that have the
    device open. On a shared machine a program left running by someone else
    may keep reopening a pty path it once had; a fresh pty that gets that
    number would lose bytes to it."""
    holders = set()
    mine = os.getpid()
    for fd in glob.glob('/proc/[0-9]*/fd/*'):
        try:
            if os.readlink(fd) != path:
                continue
        except OSError:
            continue
        pid = int(fd.split('/')[2])
        if pid != mine and pid not in allowed:
            holders.add(pid)
    return holders


def status_kb(pid, key):
    try:
        with open('/proc/%d/status' % pid) as f:
            for line in f:
                if line.startswith(key + ':'):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def stop_process(process, sig=signal.SIGTERM, timeout=10):
    if process.poll() is None:
        try:
            process.send_signal(sig)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()



def process_tree(root):
    """root and every process below it."""
    parents = {}
    for stat in glob.glob('/proc/[0-9]*/stat'):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except (OSError, IndexError):
            continue
        parents[int(stat.split('/')[2])] = int(fields[1])
    tree = {root}
    grew = True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                grew = True
    return tree


def tree_cpu(pids):
    """{pid: CPU seconds} of those of pids still there."""
    used = {}
    for pid in pids:
        try:
            used[pid] = cpu_seconds(pid)
        except (OSError, IndexError, ValueError):
            pass
    return used


def x_server_pid(display):
    """The process of the X server of display (:N), or None."""
    number = display.split(':')[-1].split('.')[0]
    for cmdline in glob.glob('/proc/[0-9]*/cmdline'):
        try:
            with open(cmdline, 'rb') as f:
                argv = f.read().decode('latin-1').split('\0')
        except OSError:
            continue
        if argv and os.path.basename(argv[0]) in ('Xvfb', 'Xorg', 'X') and ':' + number in argv:
            return int(cmdline.split('/')[2])
    return None


def paced_feed(fd, rate, seconds, stop):
    """Writes 80-column lines into the pty master at rate bytes a second
    (every 5 ms what is due) for seconds."""
    line_count = 0
    filler = ''.join(chr(ord('a') + i % 26) for i in range(80))
    pending = b''
    start = time.monotonic()
    sent = 0
    while not stop and time.monotonic() - start < seconds:
        due = int(rate * (time.monotonic() - start)) - sent
        while len(pending) < due:
            head = 'Weight %07d kg ' % line_count
            pending += (head + filler[len(head):]).encode('ascii') + b'\r\n'
            line_count += 1
        if due > 0:
            try:
                written = os.write(fd, pending[:due])
            except OSError:
                return
            pending = pending[written:]
            sent += written
        time.sleep(0.005)


class Runner:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix='tavrel-perf-')
        self.env = dict(os.environ)
        self.env['DISPLAY'] = args.display
        self.env['PONDRAREGISTRY'] = os.path.join(self.work, 'registry')
        os.makedirs(self.env['PONDRAREGISTRY'], exist_ok=True)
        for name in ('PONDRALOCKDIR', 'PONDRABAUDRATE'):
            self.env.pop(name, None)
        self.stream = make_stream(int(args.megabytes * MB))
        self.timeout = args.timeout
        self.peak_kb = 0
        self.problems = []
        self.round_dirs = 0
        # ptys that someone else's process opened: kept open so that their
        # numbers are not handed out again.
        self.spoiled = []

    def shared_pty(self, pty, allowed):
        """True (and the pty set aside) when another process holds it."""
        holders = other_holders(pty.path, allowed)
        if holders:
            note('%s is also open in process %s: a new pty' %
                 (pty.path, ', '.join(map(str, sorted(holders)))))
            self.spoiled.append(pty)
        return bool(holders)

    def rounds_with_fresh_pty(self, run):
        """Runs a round again (up to 3 times) when its pty was shared."""
        for attempt in range(3):
            result = run()
            if result != 'shared':
                return result
        self.problems.append('no pty that only the reader had open after 3 tries')
        return None

    def fresh_dir(self):
        self.round_dirs += 1
        path = os.path.join(self.work, 'r%03d' % self.round_dirs)
        os.makedirs(path)
        return path

    def check_log(self, who, path):
        with open(path, 'rb') as f:
            logged = f.read()
        if logged != self.stream:
            self.problems.append('%s: log differs from the stream (%d of %d bytes)' %
                                 (who, len(logged), len(self.stream)))
            return False
        return True

    def check_recording(self, path):
        """The received packets of Tavrel's recording hold the stream."""
        try:
            with open(path, 'rb') as f:
                data = f.read()
        except OSError:
            self.problems.append('Tavrel -R: no capture file')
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
        if b''.join(received) != self.stream:
            self.problems.append('Tavrel -R: the recording differs from the stream')
            return False
        return True

    def xdotool(self, *arguments):
        result = subprocess.run(('xdotool',) + tuple(str(a) for a in arguments), env=self.env,
                                capture_output=True, text=True, timeout=15)
        return result.stdout

    def visible_window(self, pid):
        found = self.xdotool('search', '--onlyvisible', '--pid', pid).split()
        return found[-1] if found else None

    # ------------------------------------------------------------ Tavrel

    def start_tavrel(self, folder, arguments):
        output = open(os.path.join(folder, 'program-output.txt'), 'wb')
        process = subprocess.Popen([self.args.program] + arguments, cwd=folder, env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        output.close()
        return process

    def start_tavrel_window(self, folder, arguments):
        """Starts the program and waits for its window to be shown; tries a
        second time when the program ends first (it could not reach the
        display). Returns (process, window id or None)."""
        for attempt in (1, 2):
            process = self.start_tavrel(folder, arguments)
            window = wait_for(lambda: process.poll() is None and self.visible_window(process.pid)
                              or process.poll() is not None, 20, interval=0.2)
            if window is True or window is None:
                with open(os.path.join(folder, 'program-output.txt'), 'rb') as f:
                    said = f.read().decode('latin-1').strip().replace('\n', ' / ')
                note('%s %s: no window (%s)' % (self.args.program, ' '.join(arguments), said[-200:]))
                stop_process(process)
                continue
            return process, window
        return process, None

    def round_tavrel(self, record=False):
        folder = self.fresh_dir()
        pty = Pty()
        process, window = self.start_tavrel_window(folder, (['-R'] if record else []) + [pty.path])
        try:
            log = wait_for(lambda: glob.glob(os.path.join(folder, 'Tavrel', '*.log')), 15)
            if not log or not window or process.poll() is not None:
                self.problems.append('Tavrel: no log file or no visible window')
                return None
            time.sleep(1.0)
            if self.shared_pty(pty, {process.pid}):
                return 'shared'
            log = log[0]
            size = len(self.stream)
            seconds = timed_feed(pty, self.stream, lambda: file_size(log) >= size, self.timeout)
            peak = status_kb(process.pid, 'VmHWM')
            if peak:
                self.peak_kb = max(self.peak_kb, peak)
            if seconds is None:
                self.problems.append('Tavrel: the log did not fill within %d s' % self.timeout)
                return None
            stop_process(process)
            if record and not self.check_recording(log[:-4] + '.pcapng'):
                return None
            return seconds if self.check_log('Tavrel', log) else None
        finally:
            stop_process(process)
            if pty not in self.spoiled:
                pty.close()

    # ----------------------------------------------------------- picocom

    def picocom_command(self, port, log):
        return ['picocom', '--quiet', '--nolock', '--noreset', '--baud', '115200',
                '--logfile', log, port]

    def start_picocom_headless(self, folder, port):
        """picocom on port with a pty as its terminal, whose output a Drain
        reads and throws away: (process, terminal pty, drain, log path)."""
        term = Pty()
        drain = Drain(term.master)
        drain.start()
        log = os.path.join(folder, 'picocom.log')
        process = subprocess.Popen(self.picocom_command(port, log), cwd=folder, env=self.env,
                                   stdin=term.slave, stdout=term.slave, stderr=term.slave,
                                   start_new_session=True)
        return process, term, drain, log

    def terminal_command(self, terminal, inner):
        """The command and environment that run the shell command inner in a
        150 x 60 xterm or alacritty window (alacritty with software OpenGL)."""
        env = dict(self.env)
        if terminal == 'alacritty':
            env['LIBGL_ALWAYS_SOFTWARE'] = '1'
            return ['alacritty', '-o', 'window.dimensions.columns=150', '-o',
                    'window.dimensions.lines=60', '-e', 'sh', '-c', inner], env
        return ['xterm', '-geometry', '150x60', '-e', 'sh', '-c', inner], env

    def round_picocom_terminal(self, terminal):
        folder = self.fresh_dir()
        pty = Pty()
        log = os.path.join(folder, 'picocom.log')
        pidfile = os.path.join(folder, 'picocom.pid')
        inner = 'echo $$ > %s; exec %s' % (pidfile, ' '.join("'%s'" % a for a in
                                                           self.picocom_command(pty.path, log)))
        command, env = self.terminal_command(terminal, inner)
        process = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        picocom = None
        try:
            ready = wait_for(lambda: os.path.exists(log) and file_size(pidfile) > 0, 20)
            if not ready:
                self.problems.append('%s: picocom did not start' % terminal)
                return None
            with open(pidfile) as f:
                picocom = int(f.read().strip())
            time.sleep(1.0)
            if self.shared_pty(pty, {picocom}):
                return 'shared'
            size = len(self.stream)
            seconds = timed_feed(pty, self.stream, lambda: file_size(log) >= size, self.timeout)
            if seconds is None:
                self.problems.append('picocom in %s: the log did not fill within %d s' %
                                     (terminal, self.timeout))
                return None
            return seconds if self.check_log('picocom in ' + terminal, log) else None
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
            if pty not in self.spoiled:
                pty.close()

    def round_picocom_discard(self):
        folder = self.fresh_dir()
        pty = Pty()
        process, term, drain, log = self.start_picocom_headless(folder, pty.path)
        try:
            if not wait_for(lambda: os.path.exists(log), 10) or process.poll() is not None:
                self.problems.append('picocom without a window did not start')
                return None
            time.sleep(1.0)
            if self.shared_pty(pty, {process.pid}):
                return 'shared'
            before = drain.count
            size = len(self.stream)
            seconds = timed_feed(pty, self.stream,
                                 lambda: file_size(log) >= size and drain.count - before >= size,
                                 self.timeout)
            if seconds is None:
                self.problems.append('picocom without a window: not all through within %d s' %
                                     self.timeout)
                return None
            return seconds if self.check_log('picocom without a window', log) else None
        finally:
            stop_process(process)
            drain.stop = True
            drain.join(2)
            if pty not in self.spoiled:
                pty.close()
            term.close()

    # --------------------------------------------------------------- cat

    def round_cat(self):
        folder = self.fresh_dir()
        pty = Pty()
        out = os.path.join(folder, 'cat.out')
        with open(out, 'wb') as sink:
            process = subprocess.Popen(['cat', pty.path], stdout=sink, stdin=subprocess.DEVNULL,
                                       start_new_session=True)
        try:
            time.sleep(1.0)
            if self.shared_pty(pty, {process.pid}):
                return 'shared'
            size = len(self.stream)
            seconds = timed_feed(pty, self.stream, lambda: file_size(out) >= size, self.timeout)
            if seconds is None:
                self.problems.append('cat: not all through within %d s' % self.timeout)
                return None
            return seconds if self.check_log('cat', out) else None
        finally:
            stop_process(process)
            if pty not in self.spoiled:
                pty.close()

    # -------------------------------------------------------------- idle

    def measure_cpu(self, pid):
        """(% of one core over the idle time, the busiest threads' shares)."""
        seconds = self.args.idle_seconds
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

    def screenshot_hash(self, window):
        result = subprocess.run(['import', '-window', window, 'rgb:-'], env=self.env,
                                capture_output=True, timeout=30)
        return hashlib.sha1(result.stdout).hexdigest() if result.returncode == 0 else None

    def idle_rows(self):
        rows = []
        # A quiet port; then Ctrl+Q on the same program for the echo test.
        folder = self.fresh_dir()
        pty = Pty()
        process, window = self.start_tavrel_window(folder, [pty.path])
        try:
            if not window:
                rows.append(('idle, quiet port', None, 'no window'))
                rows.append(('idle, echo-test prompt', None, 'no window'))
            else:
                time.sleep(2.0)
                rows.append(('idle, quiet port',) + self.measure_cpu(process.pid))
                before = self.screenshot_hash(window)
                self.xdotool('windowfocus', '--sync', window)
                self.xdotool('key', '--clearmodifiers', 'ctrl+q')
                time.sleep(2.0)
                after = self.screenshot_hash(window)
                if process.poll() is not None:
                    rows.append(('idle, echo-test prompt', None,
                                 'program ended after Ctrl+Q (status %d)' % process.returncode))
                elif before is not None and before == after:
                    rows.append(('idle, echo-test prompt', None,
                                 'not available: Ctrl+Q does nothing in this build'))
                else:
                    rows.append(('idle, echo-test prompt',) + self.measure_cpu(process.pid))
        finally:
            stop_process(process)
            pty.close()
        # The fatal-error prompt, then "-- aborted" after a key.
        folder = self.fresh_dir()
        process, window = self.start_tavrel_window(folder, ['-x', '1'])
        try:
            if not window:
                rows.append(('idle, fatal-error prompt', None, 'no window'))
                rows.append(('idle, "-- aborted"', None, 'no window'))
            else:
                time.sleep(2.0)
                rows.append(('idle, fatal-error prompt',) + self.measure_cpu(process.pid))
                self.xdotool('windowfocus', '--sync', window)
                self.xdotool('key', '--clearmodifiers', 'Return')
                time.sleep(2.0)
                if process.poll() is not None:
                    status = process.returncode
                    said = ('killed by signal %d' % -status) if status < 0 else 'exit status %d' % status
                    rows.append(('idle, "-- aborted"', None, 'program ended after the key (%s)' % said))
                else:
                    rows.append(('idle, "-- aborted"',) + self.measure_cpu(process.pid))
        finally:
            stop_process(process)
        return rows

    # --------------------------------------------------------- line rate

    def line_rate_cost(self, root, pty, rate, seconds):
        """(% of one core of root's process tree, % of the X server) while
        80-column lines come in at rate for seconds."""
        server = x_server_pid(self.args.display)
        pids = process_tree(root)
        start_cpu = tree_cpu(pids | ({server} if server else set()))
        start = time.monotonic()
        stop = []
        writer = threading.Thread(target=paced_feed, args=(pty.master, rate, seconds, stop), daemon=True)
        writer.start()
        writer.join(seconds + 10)
        stop.append(True)
        elapsed = time.monotonic() - start
        end_cpu = tree_cpu(pids | process_tree(root) | ({server} if server else set()))
        program = sum(end_cpu[p] - start_cpu.get(p, 0.0) for p in end_cpu if p != server)
        xserver = end_cpu.get(server, 0.0) - start_cpu.get(server, 0.0) if server else None
        return 100.0 * program / elapsed, (100.0 * xserver / elapsed if xserver is not None else None)

    def line_rate_row(self, reader, rate, seconds):
        """Starts the reader on a fresh pty, measures, stops it."""
        folder = self.fresh_dir()
        pty = Pty()
        process = None
        drain = None
        term = None
        try:
            if reader == 'tavrel':
                process, window = self.start_tavrel_window(folder, [pty.path])
                if not window or not wait_for(lambda: glob.glob(os.path.join(folder, 'Tavrel', '*.log')), 15):
                    return None
            elif reader in ('xterm', 'alacritty'):
                log = os.path.join(folder, 'picocom.log')
                inner = 'exec ' + ' '.join("'%s'" % a for a in self.picocom_command(pty.path, log))
                command, env = self.terminal_command(reader, inner)
                process = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
                if not wait_for(lambda: os.path.exists(log), 20):
                    return None
            else:
                process, term, drain, log = self.start_picocom_headless(folder, pty.path)
                if not wait_for(lambda: os.path.exists(log), 10):
                    return None
            time.sleep(2.0)
            return self.line_rate_cost(process.pid, pty, rate, seconds)
        finally:
            if process:
                for pid in sorted(process_tree(process.pid), reverse=True):
                    if pid != process.pid:
                        try:
                            os.kill(pid, signal.SIGTERM)
                        except ProcessLookupError:
                            pass
                stop_process(process)
            if drain:
                drain.stop = True
                drain.join(2)
            if term:
                term.close()
            pty.close()

    def line_rate_rows(self, seconds):
        """{(rate name, reader): (program %, X server %) or None}."""
        results = {}
        for rate_name, rate in LINE_RATES:
            for reader, _ in LINE_RATE_READERS:
                results[(rate_name, reader)] = self.line_rate_row(reader, rate, seconds)
                note('line rate %s %s: %s' % (rate_name, reader, results[(rate_name, reader)]))
        return results

    # -------------------------------------------------------- benchmarks

    def benchmarks(self):
        out = os.path.join(self.work, 'benchmarks.json')
        result = subprocess.run([self.args.benchmarks,
                                 '--benchmark_filter=' + self.args.benchmark_filter,
                                 '--benchmark_out=' + out, '--benchmark_out_format=json'],
                                env=self.env, cwd=self.work, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, timeout=600)
        if result.returncode != 0 or not os.path.exists(out):
            self.problems.append('benchmarks failed: ' + result.stderr.strip()[-300:])
            return []
        with open(out) as f:
            return json.load(f).get('benchmarks', [])


# The steady line rates, bytes a second: a serial line at 115200 baud (8N1,
# 11 520 characters a second, of which about 10.5 kB of readings) and 1 MB/s.
LINE_RATES = [('115200 baud (10.5 kB/s)', 10500), ('1 MB/s', 1000000)]
LINE_RATE_READERS = [('tavrel', 'Tavrel'), ('xterm', 'picocom in xterm 150x60'),
                     ('alacritty', 'picocom in alacritty'), ('discard', 'picocom, output thrown away')]


def line_rate_table(results, seconds):
    """The line-rate rows as a Markdown table."""
    lines = ['Line rate: 80-column lines at a steady rate for %.0f s; CPU of the whole process tree '
             'plus the X server\'s, as a share of one core' % seconds, '',
             '| line rate | ' + ' | '.join(title for _, title in LINE_RATE_READERS) + ' |',
             '|---|' + '---|' * len(LINE_RATE_READERS)]
    for rate_name, _ in LINE_RATES:
        cells = []
        for reader, _ in LINE_RATE_READERS:
            r = results.get((rate_name, reader))
            if not r:
                cells.append('n/a')
            elif r[1] is None:
                cells.append('%.1f%% (no X server found)' % r[0])
            else:
                cells.append('%.1f%% (%.1f + X server %.1f)' % (r[0] + r[1], r[0], r[1]))
        lines.append('| %s | %s |' % (rate_name, ' | '.join(cells)))
    return '\n'.join(lines)


def median_rate(runner, seconds):
    good = [s for s in seconds if s]
    if not good:
        return None
    return len(runner.stream) / MB / statistics.median(good)


def format_rate(rate):
    return '%.1f MB/s' % rate if rate else 'failed'


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--program', required=True)
    parser.add_argument('--benchmarks', required=True)
    parser.add_argument('--display', default=os.environ.get('DISPLAY', ''))
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('--megabytes', type=float, default=20)
    parser.add_argument('--idle-seconds', type=float, default=30)
    parser.add_argument('--timeout', type=int, default=60, help='most seconds for one round')
    parser.add_argument('--benchmark-filter',
                        default='BM_Term|BM_Receive|BM_Paint|BM_WriterWait|BM_Readings|BM_ScrollingText')
    parser.add_argument('--keep', action='store_true', help='keep the work folder')
    parser.add_argument('--line-rate-seconds', type=float, default=15)
    parser.add_argument('--only-line-rate', action='store_true',
                        help='measure the line-rate table alone')
    args = parser.parse_args()
    if not args.display:
        sys.exit('perf: no display (give --display or DISPLAY)')
    for tool in ('picocom', 'xterm', 'alacritty', 'xdotool', 'import', 'cat'):
        if not shutil.which(tool):
            sys.exit('perf: %s is missing (scripts/perf.sh installs it)' % tool)

    runner = Runner(args)
    load_before = os.getloadavg()[0]
    if args.only_line_rate:
        results = runner.line_rate_rows(args.line_rate_seconds)
        print('Machine: %d cores, load %.2f before, %.2f after (1-minute average)' %
              (os.cpu_count(), load_before, os.getloadavg()[0]))
        print()
        print(line_rate_table(results, args.line_rate_seconds))
        if not args.keep:
            shutil.rmtree(runner.work, ignore_errors=True)
        return 0
    readers = [
        ('Tavrel (window, log)', runner.round_tavrel),
        ('Tavrel recording (-R)', lambda: runner.round_tavrel(record=True)),
        ('picocom in alacritty', lambda: runner.round_picocom_terminal('alacritty')),
        ('picocom in xterm 150x60', lambda: runner.round_picocom_terminal('xterm')),
        ('picocom, output thrown away', runner.round_picocom_discard),
        ('cat of the pty', runner.round_cat),
    ]
    times = {name: [] for name, _ in readers}
    for r in range(args.rounds):
        for name, run in readers:
            seconds = runner.rounds_with_fresh_pty(run)
            times[name].append(seconds)
            note('round %d %-28s %s' % (r + 1, name, '%.2f s' % seconds if seconds else 'failed'))
    rates = {name: median_rate(runner, times[name]) for name, _ in readers}

    note('line rates, %.0f s each' % args.line_rate_seconds)
    line_rates = runner.line_rate_rows(args.line_rate_seconds)
    note('idle measurements, %.0f s each' % args.idle_seconds)
    idle = runner.idle_rows()
    note('benchmarks')
    benchmarks = runner.benchmarks()
    load_after = os.getloadavg()[0]

    tavrel = rates['Tavrel (window, log)']
    table = []
    table.append(('End to end, %.0f MB of 80-column lines, median of %d' %
                  (len(runner.stream) / MB, args.rounds), '', ''))
    for name, _ in readers:
        ratio = ''
        if name == 'Tavrel recording (-R)' and tavrel and rates[name]:
            share = rates[name] / tavrel
            ratio = '%.0f%% of the rate without (target >= 90%%): %s' % (
                100 * share, 'ok' if share >= 0.9 else 'MISSES TARGET')
        elif name != 'Tavrel (window, log)' and tavrel and rates[name]:
            ratio = 'Tavrel %.2fx' % (tavrel / rates[name])
        rounds = ' '.join('%.2f' % s if s else '-' for s in times[name])
        table.append(('  ' + name, format_rate(rates[name]), ratio + ('  (rounds, s: %s)' % rounds)))
    table.append(('Idle, CPU over %.0f s (target < 1%%)' % args.idle_seconds, '', ''))
    for name, value, remark in idle:
        if value is None:
            table.append(('  ' + name, 'n/a', remark))
        else:
            verdict = 'ok' if value < 1 else 'MISSES TARGET'
            table.append(('  ' + name, '%.2f %%' % value, verdict + ('; ' + remark if remark else '')))
    table.append(('Memory (target < 64 MB)', '', ''))
    peak = runner.peak_kb / 1024
    table.append(('  Tavrel peak resident, receiving', '%.1f MB' % peak if peak else 'n/a',
                  ('ok' if peak < 64 else 'MISSES TARGET') if peak else ''))
    table.append(('Benchmarks (release build)', '', ''))
    for b in benchmarks:
        name = b.get('name', '')
        if b.get('error_occurred'):
            table.append(('  ' + name, 'n/a', b.get('error_message', '')))
            continue
        if 'bytes_per_second' in b and 'longest_wait_ms' not in b:
            table.append(('  ' + name, '%.1f MB/s' % (b['bytes_per_second'] / MB), ''))
        elif 'cells/line' in b:
            table.append(('  ' + name, '%.0f cells/line' % b['cells/line'],
                          'sent %.0f px/line' % b.get('sent px/line', 0)))
        elif 'longest_wait_ms' in b:
            table.append(('  ' + name, '%.2f ms longest wait' % b['longest_wait_ms'],
                          'p99.9 %.1f us, p99.99 %.1f us, writer %.1f MB/s' %
                          (b.get('p999_wait_us', 0), b.get('p9999_wait_us', 0),
                           b.get('bytes_per_second', 0) / MB)))
        else:
            unit = b.get('time_unit', 'ns')
            scale = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}[unit]
            ms = b['real_time'] * scale
            remark = ''
            if name.startswith('BM_Paint'):
                remark = 'full repaint, target < 4 ms: ' + ('ok' if ms < 4 else 'MISSES TARGET')
            table.append(('  ' + name, '%.2f ms' % ms, remark))

    width = max(len(row[0]) for row in table)
    value_width = max(len(row[1]) for row in table)
    print('Machine: %d cores, load %.2f before, %.2f after (1-minute average)' %
          (os.cpu_count(), load_before, load_after))
    print()
    print('| %s | %s | %s |' % ('what'.ljust(width), 'figure'.ljust(value_width), 'ratio / remark'))
    print('|%s|%s|%s|' % ('-' * (width + 2), '-' * (value_width + 2), '-' * 16))
    for what, value, remark in table:
        print('| %s | %s | %s |' % (what.ljust(width), value.ljust(value_width), remark))
    print()
    print(line_rate_table(line_rates, args.line_rate_seconds))
    if runner.problems:
        print()
        for problem in runner.problems:
            print('problem: ' + problem)
    if not args.keep:
        shutil.rmtree(runner.work, ignore_errors=True)
    else:
        print('work folder kept: ' + runner.work)
    return 1 if runner.problems else 0


if __name__ == '__main__':
    sys.exit(main())
