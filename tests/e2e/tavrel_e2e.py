"""End-to-end harness for Tavrel: drives the built program as a user and a
controller would.

- a private Xvfb display per test file (TAVREL_E2E_DISPLAY, given by the
  caller so that test files running side by side never share one),
- a temporary working folder (the program makes its data folder Tavrel/
  there), a registry store (PONDRAREGISTRY) and a lock folder,
- a pty as the serial line: the test plays the controller on the master
  side, in raw mode,
- the program started natively (tavrel /dev/pts/N, or tavrel N with
  PONDRACOM<N> naming the device) or under wine (wine Tavrel.exe N with the
  pty linked as $WINEPREFIX/dosdevices/comN),
- keys typed with xdotool into its window, the screen read back by selecting
  the window's text with the mouse, copying it (Ctrl+C or the right button)
  and reading the X clipboard with xclip, screenshots, closing the window,
  signals and the exit status, the data folder's files.

Configuration, from the environment (CTest sets it, see cmake/TavrelE2E.cmake):
  TAVREL_E2E_PROGRAM   the built program (tavrel, or Tavrel.exe with wine)
  TAVREL_E2E_WINE      1 to run the program under wine (WINEPREFIX is the
                       build's prefix)
  TAVREL_E2E_DISPLAY   the X display number of this test file
  TAVREL_E2E_COM       first COM number this test file may use (default 40)
  TAVREL_E2E_KEEP      a folder: the work folders and screenshots are kept
                       there instead of being removed

A test file:

    import tavrel_e2e as e2e

    class Banner(e2e.TavrelTestCase):
        def test_banner(self):
            run = self.start()                  # port: a fresh pty
            run.wait_screen('Tavrel 6.11r02')
            run.port.send(b'hello\\r')
            run.keys('ctrl+p')
            run.port.expect(b'screen h\\r')
            run.close_window()
            self.assertEqual(run.wait_exit(), 1)

    if __name__ == '__main__':
        e2e.main()
"""
import ctypes
import fcntl
import glob
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import tty
import unittest

PROGRAM = os.environ.get('TAVREL_E2E_PROGRAM', '')
WINE = os.environ.get('TAVREL_E2E_WINE', '') == '1'
DISPLAY_NUMBER = int(os.environ.get('TAVREL_E2E_DISPLAY', '140'))
COM_BASE = int(os.environ.get('TAVREL_E2E_COM', '40'))
KEEP = os.environ.get('TAVREL_E2E_KEEP', '')

FAKETIME_LIBRARY = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1'

# How long after the window appears a user's drag comes at the earliest
# (see Tavrel.move_window).
USER_SETTLE = 2.0

# The separator of the paths the program writes.
SEP = '\\' if WINE else '/'


# Tests that need the native program (signals, faketime, the registry store
# file, device paths).
native_only = unittest.skipIf(WINE, 'needs the native program')


class E2EError(AssertionError):
    """A step of the harness that could not be done (time-outs included)."""


def logged(stream):
    """What the log file holds of a stream without escape-command payloads:
    every byte but the one after each ESC."""
    out = bytearray()
    i = 0
    while i < len(stream):
        out.append(stream[i])
        i += 2 if stream[i] == 27 else 1
    return bytes(out)


def wait_for(condition, timeout, interval=0.05, what='a condition'):
    """Calls condition until it returns something true; returns that."""
    limit = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= limit:
            raise E2EError('timed out after %.1f s waiting for %s' % (timeout, what))
        time.sleep(interval)


# ------------------------------------------------------------------ display

class Display:
    """A private Xvfb display."""

    def __init__(self, number, size='1280x1024'):
        self.number = number
        self.name = ':%d' % number
        self.size = size
        self.process = None

    def start(self):
        lock = '/tmp/.X%d-lock' % self.number
        if os.path.exists(lock):
            # A display left behind by an earlier, killed run.
            try:
                with open(lock) as f:
                    pid = int(f.read().strip())
                os.kill(pid, 0)
                raise E2EError('display %s is in use by process %d' % (self.name, pid))
            except (ValueError, ProcessLookupError):
                os.remove(lock)
                socket = '/tmp/.X11-unix/X%d' % self.number
                if os.path.exists(socket):
                    os.remove(socket)
        # -noreset: by default the server resets whenever its last client
        # leaves, and a connection made during the reset is refused. Here
        # the last client is often an xdotool that looked for the window
        # just before the program connected; the program then found no
        # display ("Call to RegisterClassEx failed!") now and then.
        self.process = subprocess.Popen(['Xvfb', self.name, '-screen', '0', self.size + 'x24',
                                         '-nolisten', 'tcp', '-noreset'],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Ready once the display is ours (its lock names our server, not one
        # that another run started at the same moment) and takes a
        # connection.
        wait_for(lambda: self.process.poll() is not None or (self._locked_by_us() and x_display_open(self.name)),
                 10, what='Xvfb on ' + self.name)
        if self.process.poll() is not None:
            self.process = None
            raise E2EError('Xvfb could not take display %s' % self.name)

    def _locked_by_us(self):
        try:
            with open('/tmp/.X%d-lock' % self.number) as f:
                return int(f.read().strip()) == self.process.pid
        except (OSError, ValueError):
            return False

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None


# ---------------------------------------------------------------- the line

class Pty:
    """The serial line: the test is the controller on the master side.

    path is the device the program opens (/dev/pts/N). link, when given, is a
    symbolic link that names the device; repoint() makes a new pty and points
    the link at it, so that a program that reopens the link finds the new
    line (a pty's path cannot come back once its master is closed)."""

    def __init__(self, link=None):
        self.link = link
        self.master = None
        self.slave = None
        self.path = None
        self.received = b''
        self._open()

    def _open(self):
        self.master, self.slave = os.openpty()
        # Raw on both sides: no echo, no line editing, no CR/LF changes,
        # whatever the program sets later.
        tty.setraw(self.master)
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        flags = fcntl.fcntl(self.master, fcntl.F_GETFL)
        fcntl.fcntl(self.master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        if self.link:
            temporary = self.link + '.new'
            if os.path.lexists(temporary):
                os.remove(temporary)
            os.symlink(self.path, temporary)
            os.replace(temporary, self.link)

    def send(self, data, chunk=None, pause=0.0):
        """Writes bytes to the program (in chunks with pauses when asked)."""
        if isinstance(data, str):
            data = data.encode('latin-1')
        step = chunk or len(data) or 1
        for start in range(0, len(data), step):
            part = data[start:start + step]
            while part:
                try:
                    written = os.write(self.master, part)
                    part = part[written:]
                except BlockingIOError:
                    select.select([], [self.master], [], 1.0)
            if pause:
                time.sleep(pause)

    def _pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except (BlockingIOError, InterruptedError):
            return False
        except OSError:
            # EIO: nobody holds the other side just now.
            time.sleep(min(timeout, 0.05))
            return False
        self.received += data
        return bool(data)

    def read(self, timeout=0.5):
        """What the program wrote within timeout (all of it, then cleared)."""
        limit = time.monotonic() + timeout
        while time.monotonic() < limit:
            self._pump(max(limit - time.monotonic(), 0))
        data, self.received = self.received, b''
        return data

    def expect(self, wanted, timeout=10):
        """Waits until the program has written wanted (bytes, or a compiled
        bytes regex); returns and removes everything up to and including it."""
        limit = time.monotonic() + timeout
        while True:
            if isinstance(wanted, bytes):
                at = self.received.find(wanted)
                end = at + len(wanted) if at >= 0 else -1
            else:
                match = wanted.search(self.received)
                end = match.end() if match else -1
            if end >= 0:
                data, self.received = self.received[:end], self.received[end:]
                return data
            left = limit - time.monotonic()
            if left <= 0:
                raise E2EError('the program did not write %r; it wrote %r' % (wanted, self.received))
            self._pump(min(left, 0.2))

    def quiet(self, seconds=0.5):
        """Asserts that nothing arrives for a while; returns what did."""
        return self.read(seconds)

    def hang_up(self):
        """Closes both ends: the program's reads fail from now on."""
        for fd in (self.master, self.slave):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self.master = self.slave = None

    def unplug(self):
        """The line is gone: hung up, and the link names nothing."""
        if not self.link:
            raise E2EError('unplug needs a pty made with a link')
        self.hang_up()
        temporary = self.link + '.new'
        if os.path.lexists(temporary):
            os.remove(temporary)
        os.symlink(self.link + '.absent', temporary)
        os.replace(temporary, self.link)

    def plug(self):
        """A new line behind the link."""
        if not self.link:
            raise E2EError('plug needs a pty made with a link')
        self.hang_up()
        self.received = b''
        self._open()

    def repoint(self):
        """A new line behind the same link (the old one is hung up)."""
        self.plug()

    def close(self):
        self.hang_up()
        if self.link and os.path.lexists(self.link):
            os.remove(self.link)


# ---------------------------------------------------------------- X helpers

class _XClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),
                ('data', ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [('client', _XClientMessage), ('pad', ctypes.c_long * 24)]


def x_display_open(display):
    """True when a connection to the display can be made (and closed)."""
    x11 = ctypes.CDLL('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        return False
    x11.XCloseDisplay(connection)
    return True


def send_delete_window(display, window):
    """Asks a window to close as a window manager's close button does
    (WM_DELETE_WINDOW), which xdotool has no command for."""
    x11 = ctypes.CDLL('libX11.so.6')
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise E2EError('cannot open display ' + display)
    try:
        event = _XEvent()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x11.XInternAtom(connection, b'WM_PROTOCOLS', 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(connection, b'WM_DELETE_WINDOW', 0)
        event.client.data[1] = 0  # CurrentTime
        x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


# ------------------------------------------------------------- users

# The user the tests that need an ordinary user run as: one of their own,
# made on first use (the tests run as root, which no permission keeps out).
TEST_USER = 'tavrel-e2e'


def ordinary_user():
    """(uid, gid) of the tests' own ordinary user, made when missing; a
    test file beside this one may be making it at the same moment."""
    import pwd
    for attempt in range(20):
        try:
            entry = pwd.getpwnam(TEST_USER)
            return entry.pw_uid, entry.pw_gid
        except KeyError:
            pass
        subprocess.run(['useradd', '--system', '--user-group', '--no-create-home', '--home-dir', '/nonexistent',
                        '--shell', '/usr/sbin/nologin', TEST_USER], capture_output=True, timeout=30)
        time.sleep(0.2 * attempt)
    raise E2EError('could not make the user ' + TEST_USER)


def as_user(user, command):
    """The command run as another user: a user id (its group id the same)
    or (uid, gid), without this process's supplementary groups."""
    uid, gid = user if isinstance(user, tuple) else (user, user)
    return ['setpriv', '--reuid=%d' % uid, '--regid=%d' % gid, '--clear-groups', '--'] + command


# ------------------------------------------------------------- one program

class Tavrel:
    """One run of the program on a display, in a work folder, on a pty."""

    def __init__(self, case, args, port, env, cwd, faketime=None, wine=None, user=None):
        self.case = case
        self.user = user
        self.args = list(args)
        self.port = port
        self.env = env
        self.cwd = cwd
        self.faketime = faketime
        self.wine = WINE if wine is None else wine
        self.process = None
        self.window = None
        self.output = os.path.join(cwd, 'program-output.txt')
        self.status = None
        self.shown_at = None

    # ------------------------------------------------------------ start, end

    def start(self):
        if self.wine:
            wine = shutil.which('wine64') or shutil.which('wine')
            command = [wine, PROGRAM] + self.args
        else:
            command = [PROGRAM] + self.args
        if self.user is not None:
            command = as_user(self.user, command)
        if self.faketime:
            # libfaketime itself rather than the faketime wrapper, which would
            # stand between the test and the program's process: the clock
            # starts at the given moment and runs on; the monotonic clock
            # that the threads wait on stays true.
            self.env = dict(self.env, LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME='@' + self.faketime,
                            FAKETIME_DONT_FAKE_MONOTONIC='1', FAKETIME_NO_CACHE='1')
            # A sanitized program accepts the library loaded before its runtime.
            self.env['ASAN_OPTIONS'] = ':'.join(filter(None, [self.env.get('ASAN_OPTIONS', ''),
                                                              'verify_asan_link_order=0']))
        if not self.wine:
            # The program's standard error is its window: a sanitizer's
            # report goes to a file of the run instead, where
            # check_sanitizers finds it (and a report written while the
            # process ends is not lost on a pipe nobody reads).
            report = 'log_path=' + os.path.join(self.cwd, 'sanitizer-report')
            self.env = dict(self.env)
            for name in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'TSAN_OPTIONS'):
                self.env[name] = ':'.join(filter(None, [self.env.get(name, ''), report]))
        with open(self.output, 'ab') as out:
            self.process = subprocess.Popen(command, env=self.env, cwd=self.cwd, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=out, start_new_session=True)
        return self

    def log_files(self):
        return sorted(glob.glob(os.path.join(self.cwd, 'Tavrel', '*.log')))

    def wait_ready(self, timeout=None, window=True):
        """Until the program shows its window (it is shown when the receive
        loop or the fatal-error prompt first looks for a key)."""
        timeout = timeout or (60 if self.wine else 20)
        limit = time.monotonic() + timeout

        def visible():
            if self.process.poll() is not None:
                raise E2EError('the program ended early with status %d: %s'
                               % (self.process.returncode, self.program_output()))
            if self.wine:
                found = self.xdotool('search', '--onlyvisible', '--name', '.', check=False).split()
            else:
                found = self.xdotool('search', '--onlyvisible', '--pid', self.process.pid, check=False).split()
            return found[-1] if found else None

        if window:
            self.window = wait_for(visible, max(limit - time.monotonic(), 1), 0.1, 'the window')
            self.shown_at = time.monotonic()
            # The window thread paints on its next passes.
            time.sleep(0.3)
        return self

    def program_output(self, limit=2000):
        """The end of what the program wrote to standard output and error."""
        try:
            with open(self.output, 'rb') as f:
                text = f.read().decode('latin-1')
        except OSError:
            return ''
        return text[-limit:] if limit else text

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=None):
        """The exit status, once the program has ended."""
        timeout = timeout or (30 if self.wine else 15)
        try:
            self.status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise E2EError('the program did not end within %d s' % timeout)
        self.check_sanitizers()
        return self.status

    def check_sanitizers(self):
        """A sanitized build reports its findings on standard error and ends
        with status 1, which is also the program's own: look at the text."""
        output = self.program_output(None)
        for name in sorted(glob.glob(os.path.join(self.cwd, 'sanitizer-report.*'))):
            with open(name, 'rb') as f:
                output += f.read().decode('latin-1')
        for mark in ('ERROR: AddressSanitizer', 'ERROR: LeakSanitizer', 'runtime error:',
                     'WARNING: ThreadSanitizer'):
            if mark in output:
                raise E2EError('the sanitizer reported:\n' + output)

    def signal(self, number=signal.SIGTERM):
        self.process.send_signal(number)

    def close_window(self):
        """The window's close button (the window manager's close request)."""
        send_delete_window(self.env['DISPLAY'], int(self.window))

    def kill(self):
        """Ends whatever is left of the run (its whole process group)."""
        if self.process:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            self.process.wait()

    # ------------------------------------------------------------- X tools

    def xdotool(self, *arguments, check=True, timeout=15):
        result = subprocess.run(('xdotool',) + tuple(str(a) for a in arguments), env=self.env,
                                capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise E2EError('xdotool %s: %s' % (' '.join(map(str, arguments)), result.stderr.strip()))
        return result.stdout

    def title(self):
        return self.xdotool('getwindowname', self.window).rstrip('\n')

    def geometry(self):
        """(x, y, width, height) of the window on the screen."""
        out = self.xdotool('getwindowgeometry', '--shell', self.window)
        values = dict(line.split('=', 1) for line in out.split())
        return int(values['X']), int(values['Y']), int(values['WIDTH']), int(values['HEIGHT'])

    def focus(self):
        self.xdotool('windowfocus', '--sync', self.window, check=False)

    def keys(self, *names, delay=0.05):
        """Presses keys (xdotool key names: ctrl+p, Delete, Up, a, Return)."""
        self.focus()
        for name in names:
            self.xdotool('key', '--clearmodifiers', name)
            time.sleep(delay)

    def type(self, text):
        """Types text into the window."""
        self.focus()
        self.xdotool('type', '--delay', '30', text)

    def _after_settling(self):
        """A user drags a window once it has settled. The first moments
        after the window is shown belong to the window manager, which
        frames and places it: the window takes a move or resize then as
        not the user's (nothing is remembered), and a rectangle restored
        while it was hidden is applied again once the frame is known."""
        if self.shown_at is not None:
            left = self.shown_at + USER_SETTLE - time.monotonic()
            if left > 0:
                time.sleep(left)

    def move_window(self, x, y):
        """Drags the window as a user does: the terminal takes it as a move
        by the user (window manager's move)."""
        self._after_settling()
        self.xdotool('windowmove', self.window, x, y)

    def resize_window(self, width, height):
        """Resizes the window (the terminal may hold it to its limits);
        returns the geometry once it has settled."""
        self._after_settling()
        self.xdotool('windowsize', self.window, width, height)
        last = None
        for _ in range(20):
            time.sleep(0.15)
            now = self.geometry()
            if now == last:
                return now
            last = now
        return last

    # ------------------------------------------------------------ the screen

    def _client_area(self):
        """The part of the window that shows the text: (left, top, right,
        bottom) in screen pixels. Under wine without a window manager the
        window draws its own frame; its caption is found in a screenshot."""
        x, y, width, height = self.geometry()
        top = y
        if self.wine:
            top = y + self._caption_height(x, y, width, height)
        # Stay clear of the scroll bars on the right and at the bottom.
        return x + 2, top + 2, x + width - 24, y + height - 24

    _caption = None

    def _caption_height(self, x, y, width, height):
        if Tavrel._caption is not None:
            return Tavrel._caption
        ppm = os.path.join(self.cwd, 'caption.ppm')
        subprocess.run(['import', '-window', 'root', '-crop', '%dx%d+%d+%d' % (8, height // 4, x + width // 2, y),
                        '-depth', '8', ppm], env=self.env, check=True, timeout=20)
        w, h, pixels = read_ppm(ppm)
        os.remove(ppm)
        # The text area's background (black by default) begins below the frame.
        for row in range(h):
            line = pixels[3 * w * row:3 * w * (row + 1)]
            if all(b < 16 for b in line):
                Tavrel._caption = row
                return row
        return 0

    def copy_screen(self, button='ctrl+c'):
        """Selects all visible text with the mouse and copies it (Ctrl+C, or
        'right' for the right button); returns the clipboard's bytes as the
        program put them there, with CR LF after every line: the Linux
        program gives UTF-8 with LF line ends, wine hands the Windows
        program's text to X with its CR LF turned into LF."""
        left, top, right, bottom = self._client_area()
        subprocess.run(['xclip', '-selection', 'clipboard', '-i', '/dev/null'], env=self.env, timeout=5)
        self.xdotool('mousemove', left, top)
        self.xdotool('mousedown', 1)
        time.sleep(0.05)
        self.xdotool('mousemove', (left + right) // 2, (top + bottom) // 2)
        self.xdotool('mousemove', right, bottom)
        time.sleep(0.05)
        self.xdotool('mouseup', 1)
        time.sleep(0.1)
        if button == 'right':
            self.xdotool('click', 3)
        else:
            self.focus()
            self.xdotool('key', '--clearmodifiers', 'ctrl+c')
        data = b''
        limit = time.monotonic() + 3
        while time.monotonic() < limit:
            time.sleep(0.1)
            result = subprocess.run(['xclip', '-o', '-selection', 'clipboard'], env=self.env,
                                    capture_output=True, timeout=5)
            if result.returncode == 0 and result.stdout:
                data = result.stdout
                break
        # A click without a drag ends the selection.
        self.xdotool('click', 1)
        return data.replace(b'\r\n', b'\n').replace(b'\n', b'\r\n')

    def screen_lines(self, button='ctrl+c'):
        """The visible lines, trailing blanks removed."""
        data = self.copy_screen(button).decode('utf-8', errors='replace')
        return [line.rstrip(' ') for line in data.split('\r\n')][:-1] if data else []

    def screen_text(self, button='ctrl+c'):
        return '\n'.join(self.screen_lines(button))

    def wait_screen(self, wanted, timeout=None):
        """Until the screen shows wanted (text, or a compiled regex);
        returns the screen's text. Under wine the program may take longer
        to show its first output."""
        if timeout is None:
            timeout = 30 if WINE else 10
        limit = time.monotonic() + timeout
        text = ''
        while True:
            text = self.screen_text()
            if (wanted in text) if isinstance(wanted, str) else wanted.search(text):
                return text
            if time.monotonic() >= limit:
                raise E2EError('the screen did not show %r; it shows:\n%s' % (wanted, text))
            time.sleep(0.2)

    def screenshot(self, name):
        """A PNG of the window, in the work folder; returns its path."""
        x, y, width, height = self.geometry()
        path = os.path.join(self.cwd, name + '.png')
        subprocess.run(['import', '-window', 'root', '-crop', '%dx%d+%d+%d' % (width, height, x, y), path],
                       env=self.env, check=True, timeout=30)
        return path

    def image(self):
        """The window's pixels now: an Image."""
        x, y, width, height = self.geometry()
        ppm = os.path.join(self.cwd, 'capture.ppm')
        subprocess.run(['import', '-window', 'root', '-crop', '%dx%d+%d+%d' % (width, height, x, y),
                        '-depth', '8', ppm], env=self.env, check=True, timeout=30)
        image = Image(*read_ppm(ppm))
        os.remove(ppm)
        return image

    # --------------------------------------------------------- data folder

    def data_path(self, name=''):
        return os.path.join(self.cwd, 'Tavrel', name) if name else os.path.join(self.cwd, 'Tavrel')

    def data_files(self):
        folder = self.data_path()
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def read_data(self, name):
        with open(self.data_path(name), 'rb') as f:
            return f.read()

    def log_name(self):
        """The name of the (one) log file of this run."""
        files = [f for f in self.data_files() if f.endswith('.log') and ' 20' in f]
        if len(files) != 1:
            raise E2EError('expected one log file, found %s' % files)
        return files[0]

    def log(self):
        return self.read_data(self.log_name())

    def wait_log(self, wanted, timeout=5):
        """Until the log file on disk holds wanted (the program flushes it
        when the line goes quiet)."""
        return wait_for(lambda: wanted in self.log() and self.log(), timeout, 0.1, 'the log to hold %r' % wanted)


class Image:
    """Pixels of a screenshot, (r, g, b) each."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def count(self, colour, tolerance=40):
        """How many pixels are near colour."""
        r, g, b = colour
        n = 0
        for i in range(0, len(self.pixels), 3):
            if (abs(self.pixels[i] - r) <= tolerance and abs(self.pixels[i + 1] - g) <= tolerance
                    and abs(self.pixels[i + 2] - b) <= tolerance):
                n += 1
        return n


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            while data[pos:pos + 1] != b'\n':
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    return int(fields[1]), int(fields[2]), data[pos:]


# ------------------------------------------------------------- test cases

class TavrelTestCase(unittest.TestCase):
    """A test file's display is started once; every test gets a fresh work
    folder, registry store and lock folder, and start() runs the program."""

    display = None
    wine_ready = False

    @classmethod
    def setUpClass(cls):
        if not PROGRAM or not os.path.exists(PROGRAM):
            raise unittest.SkipTest('TAVREL_E2E_PROGRAM does not name the built program')
        if TavrelTestCase.display is None:
            TavrelTestCase.display = Display(DISPLAY_NUMBER)
            TavrelTestCase.display.start()
        if WINE and not TavrelTestCase.wine_ready:
            prepare_wine()
            TavrelTestCase.wine_ready = True

    def setUp(self):
        base = KEEP or None
        if base:
            os.makedirs(base, exist_ok=True)
        self.work = tempfile.mkdtemp(prefix=self.id().split('.')[-1] + '-', dir=base)
        self.registry = os.path.join(self.work, 'registry')
        self.locks = os.path.join(self.work, 'locks')
        self.cwd = os.path.join(self.work, 'run')
        for folder in (self.registry, self.locks, self.cwd):
            os.makedirs(folder)
        self.runs = []
        self.ports = []
        self.links = []
        self.next_com = COM_BASE

    def tearDown(self):
        for run in self.runs:
            run.kill()
        for port in self.ports:
            port.close()
        for link in self.links:
            if os.path.lexists(link):
                os.remove(link)
        if not KEEP:
            shutil.rmtree(self.work, ignore_errors=True)

    # ------------------------------------------------------------- helpers

    def environment(self, extra=None, lock=False):
        env = dict(os.environ)
        for name in ('PONDRALOCKDIR', 'PONDRABAUDRATE'):
            env.pop(name, None)
        env['DISPLAY'] = ':%d' % DISPLAY_NUMBER
        env['PONDRAREGISTRY'] = self.registry
        if lock:
            env['PONDRALOCKDIR'] = self.locks
        if WINE:
            env['WINEDEBUG'] = '-all'
        env.update(extra or {})
        return env

    def new_port(self, linked=False):
        """A pty; linked=True also names it by a link that repoint() moves."""
        link = os.path.join(self.work, 'line%d' % len(self.ports)) if linked else None
        port = Pty(link)
        self.ports.append(port)
        return port

    def com_number(self):
        number = self.next_com
        self.next_com += 1
        return number

    def publish(self, port, number):
        """Makes the pty COM port number: PONDRACOM<n> natively, the
        prefix's dosdevices/com<n> link under wine. Returns environment
        additions."""
        target = port.link or port.path
        if WINE:
            link = os.path.join(os.environ['WINEPREFIX'], 'dosdevices', 'com%d' % number)
            if os.path.lexists(link):
                os.remove(link)
            os.symlink(target, link)
            self.links.append(link)
            return {}
        return {'PONDRACOM%d' % number: target}

    def start(self, *options, port=None, by_number=None, env=None, lock=False, ready=True,
              faketime=None, args=None, user=None):
        """Starts the program with options and the port. port: a Pty (a new
        one when None). by_number: give the port as a COM number (forced
        under wine and for linked ports). args: the whole argument list
        instead (no port added). user: run as this user (a user id, its group
        id the same, or (uid, gid)), which needs root."""
        if port is None:
            port = self.new_port()
        extra = dict(env or {})
        if args is None:
            if WINE or by_number or port.link:
                number = self.com_number()
                extra.update(self.publish(port, number))
                args = list(options) + [str(number)]
            else:
                args = list(options) + [port.path]
        run = Tavrel(self, args, port, self.environment(extra, lock), self.cwd, faketime, user=user)
        run.start()
        self.runs.append(run)
        return run.wait_ready() if ready else run

    def keep_screenshot(self, run, name):
        """A screenshot of the window; also copied to TAVREL_E2E_SHOTS when
        that names a folder. Returns the path."""
        path = run.screenshot(name)
        target = os.environ.get('TAVREL_E2E_SHOTS')
        if target:
            os.makedirs(target, exist_ok=True)
            shutil.copy(path, os.path.join(target, name + ('-wine' if WINE else '') + '.png'))
        return path


def end_wineserver():
    """Ends the prefix's wine server and every program it still runs, so
    that the next program starts a new one. A program started with no
    display (-X) may start the server's desktop process without one; a
    windowed program started while that server lives then ends at once
    with status 1 and no word. The end-to-end files run one at a time."""
    env = dict(os.environ, WINEDEBUG='-all')
    for flag in ('-k', '-w'):
        try:
            subprocess.run(['wineserver', flag], env=env, capture_output=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired):
            pass


def prepare_wine():
    """Wine has no Lucida Console: a monospace face of the system stands in
    (as in the window check). Each file starts with a wine server of its
    own."""
    end_wineserver()
    prefix = os.environ.get('WINEPREFIX')
    wine = shutil.which('wine64') or shutil.which('wine')
    env = dict(os.environ, WINEDEBUG='-all')
    if prefix and not os.path.isdir(os.path.join(prefix, 'drive_c')):
        subprocess.run(['wineboot', '-i'], env=env, capture_output=True, timeout=300)
    subprocess.run([wine, 'reg', 'add', 'HKCU\\Software\\Wine\\Fonts\\Replacements', '/v', 'Lucida Console',
                    '/d', 'DejaVu Sans Mono', '/f'], env=env, capture_output=True, timeout=120)


def tearDownModule():
    if TavrelTestCase.display:
        TavrelTestCase.display.stop()
        TavrelTestCase.display = None


def main():
    """unittest's main, with the display stopped at the end."""
    try:
        program = unittest.main(module='__main__', verbosity=2, exit=False)
    finally:
        tearDownModule()
    sys.exit(0 if program.result.wasSuccessful() else 1)


def tshark_packets(path):
    """(direction, bytes, comment) of every packet, as tshark reads them."""
    result = subprocess.run([shutil.which('tshark') or 'tshark', '-r', path, '-T', 'fields', '-E', 'separator=|',
                             '-e', 'frame.packet_flags_direction', '-e', 'data', '-e', 'frame.comment'],
                            capture_output=True, timeout=120)
    if result.returncode != 0:
        raise E2EError('tshark could not read %s: %s' % (path, result.stderr.decode(errors='replace')))
    packets = []
    for line in result.stdout.decode().splitlines():
        flags, data, comment = (line.split('|') + ['', ''])[:3]
        direction = int(flags, 16) & 3 if flags else 0
        packets.append((direction, bytes.fromhex(data), comment))
    return packets
