"""The measuring helpers every round of the performance script shares: the
stream, ptys, feeding, waiting, and CPU times read from /proc."""
import fcntl
import glob
import os
import select
import signal
import subprocess
import sys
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


def text_lines():
    """80-column numbered lines, one at a time."""
    filler = ''.join(chr(ord('a') + i % 26) for i in range(80))
    n = 0
    while True:
        head = 'Weight %07d kg ' % n
        yield (head + filler[len(head):]).encode('ascii') + b'\r\n'
        n += 1


def paced_feed(fd, rate, seconds, stop, chunks=None):
    """Writes into the pty master at rate bytes a second (every 5 ms what is
    due) for seconds: the chunks of an iterator of bytes, 80-column lines
    unless given."""
    chunks = chunks if chunks is not None else text_lines()
    pending = b''
    start = time.monotonic()
    sent = 0
    while not stop and time.monotonic() - start < seconds:
        due = int(rate * (time.monotonic() - start)) - sent
        while len(pending) < due:
            pending += next(chunks)
        if due > 0:
            try:
                written = os.write(fd, pending[:due])
            except OSError:
                return
            pending = pending[written:]
            sent += written
        time.sleep(0.005)
