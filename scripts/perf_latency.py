"""Latency: how long a byte takes from the pty to the screen. The reader
(Tavrel in its window, picocom in xterm) runs on a fresh pty; the cursor is
sent home (ESC [ H) first. Then, --latency-samples times, after a quiet
spell of 0.3 to 0.7 s: the clock starts, the cursor is sent to the top left
and eight characters are written into the pty (capitals and small letters
in turn, so every sample changes the picture), and the top left of the
window (the first text row)
is read back from the X server (XGetImage, through libX11) over and over
until it differs from what it showed before; the clock stops there. The
times of the samples: median, 90th and 99th percentile, and the most. Once
at idle, once under a steady stream at 115200 baud's pace (the same line
written on row 6 over and over: the window paints at that pace, its
pixels there stay the same).
"""
import ctypes
import ctypes.util
import os
import random
import statistics
import subprocess
import threading
import time

from perf_common import Pty, note, wait_for

BAND_WIDTH = 240   # pixels of the first text row read back
BAND_HEIGHT = 48


class XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.POINTER(ctypes.c_char)),
                ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
                ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int),
                ('bits_per_pixel', ctypes.c_int), ('red_mask', ctypes.c_ulong),
                ('green_mask', ctypes.c_ulong), ('blue_mask', ctypes.c_ulong),
                ('obdata', ctypes.c_void_p), ('create_image', ctypes.c_void_p),
                ('destroy_image', ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class Screen:
    """A connection to the X server that reads a window's pixels back."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library('X11'))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise OSError('cannot open display ' + display)

    def band(self, window):
        """The pixels of the window's top left, or None (window gone)."""
        image = self.x.XGetImage(self.display, int(window), 0, 0, BAND_WIDTH, BAND_HEIGHT,
                                 0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            return None
        contents = image.contents
        data = ctypes.string_at(contents.data, contents.bytes_per_line * contents.height)
        contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
        return data

    def close(self):
        self.x.XCloseDisplay(self.display)


class Writer:
    """Writes the samples into the pty; under a steady stream also a line
    at 115200 baud's pace (10.5 kB/s) on row 6, the same line every time,
    so that the window paints at that pace but its pixels stay the same."""

    def __init__(self, fd, steady):
        self.fd = fd
        self.steady = steady
        self.lock = threading.Lock()
        self.stop = False
        if steady:
            self.thread = threading.Thread(target=self.stream, daemon=True)
            self.thread.start()

    def stream(self):
        line = b'\x1b[6;1H' + b'Weight 0000000 kg ' + b'-' * 62
        gap = len(line) / 10500.0
        due = time.monotonic()
        while not self.stop:
            with self.lock:
                os.write(self.fd, line)
            due += gap
            time.sleep(max(0.0, due - time.monotonic()))

    def sample(self, text):
        """Writes text at the top left, the cursor back at the line start
        after it; the time it was written."""
        with self.lock:
            start = time.monotonic()
            os.write(self.fd, b'\x1b[1;1H' + text + b'\r')
        return start

    def close(self):
        self.stop = True
        if self.steady:
            self.thread.join(2)


def measure(session, screen, window, pty, steady):
    """Milliseconds of each sample, or None when the window never changed."""
    os.write(pty.master, b'\x1b[H')
    writer = Writer(pty.master, steady)
    try:
        time.sleep(1.0)
        times = []
        for i in range(session.args.latency_samples):
            time.sleep(random.uniform(0.3, 0.7))
            before = screen.band(window)
            start = writer.sample(b'ABCDEFGH' if i % 2 == 0 else b'abcdefgh')
            limit = start + 2.0
            while time.monotonic() < limit:
                now = screen.band(window)
                if now is None:
                    return None
                if now != before:
                    times.append(1000.0 * (time.monotonic() - start))
                    break
            else:
                session.problems.append('latency: the window did not change within 2 s')
                return None
        return times
    finally:
        writer.close()


def measure_reader(session, screen, start, steady):
    """Starts a reader on a fresh pty (start(folder, pty): the process and
    its window, or None for the window), measures it and ends it."""
    pty = Pty()
    process, window = start(session.fresh_dir(), pty)
    try:
        if not window:
            return None
        time.sleep(2.0)
        return measure(session, screen, window, pty, steady)
    finally:
        if process:
            session.stop_tree(process)
        pty.close()


def start_tavrel(session, folder, pty):
    return session.start_tavrel_window(folder, [pty.path])


def start_xterm(session, folder, pty):
    log = os.path.join(folder, 'picocom.log')
    inner = 'exec ' + ' '.join("'%s'" % a for a in session.picocom_command(pty.path, log))
    command, env = session.terminal_command('xterm', inner)
    process = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    if not wait_for(lambda: os.path.exists(log), 20):
        return process, None
    return process, wait_for(lambda: session.visible_window(process.pid), 10, interval=0.2)


LATENCY_READERS = [('Tavrel', start_tavrel), ('picocom in xterm 150x60', start_xterm)]


LATENCY_CONDITIONS = [('idle', False), ('steady 115200 baud stream', True)]


def latency_rows(session):
    """{(condition, reader title): [milliseconds] or None}, the readers one
    after the other on the same display."""
    screen = Screen(session.args.display)
    try:
        results = {}
        for condition, steady in LATENCY_CONDITIONS:
            for title, start in LATENCY_READERS:
                results[(condition, title)] = measure_reader(
                    session, screen, lambda folder, pty: start(session, folder, pty), steady)
                note('latency %s, %s: %s' % (condition, title, summary(results[(condition, title)])))
        return results
    finally:
        screen.close()


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def summary(times):
    if not times:
        return 'n/a'
    return 'median %.1f ms, p90 %.1f, p99 %.1f, most %.1f (%d samples)' % (
        statistics.median(times), percentile(times, 0.9), percentile(times, 0.99), max(times), len(times))
