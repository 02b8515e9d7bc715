#!/usr/bin/env python3
"""Tavrel as an ordinary user meets it (the tests run as root, whom no
permission and no exclusive port keeps out, so the program runs as a user
of the tests' own): the port left free for the next program after every
end, the line that says who may open a port the user may not, and a data
folder the user may not write."""
import fcntl
import grp
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

WAITING = '<<< Waiting for comm port to be ready >>>'
HELD = 'another program holds the port'
# Whether a tty is in exclusive mode (Linux's TIOCGEXCL).
TIOCGEXCL = 0x80045440


def exclusive(fd):
    return struct.unpack('i', fcntl.ioctl(fd, TIOCGEXCL, struct.pack('i', 0)))[0] != 0


@e2e.native_only
@unittest.skipIf(os.geteuid() != 0 or not shutil.which('setpriv'), 'needs root to run as another user')
class OrdinaryUser(e2e.TavrelTestCase):

    def setUp(self):
        super().setUp()
        self.user = e2e.ordinary_user()
        # The user may enter the work folders; the program's own folders
        # are the user's.
        os.chmod(self.work, 0o755)
        for folder in (self.cwd, self.registry, self.locks):
            os.chown(folder, *self.user)

    def users_port(self):
        """A pty of the user's own, held open on both sides by the test as
        the simulator holds its line."""
        port = self.new_port()
        os.chown(port.path, *self.user)
        os.chmod(port.path, 0o600)
        return port

    def user_may_open(self, path):
        code = 'import os; os.close(os.open(%r, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK))' % path
        done = subprocess.run(e2e.as_user(self.user, [sys.executable, '-c', code]), capture_output=True,
                              text=True, timeout=30)
        return done.returncode == 0, done.stderr.strip()

    def test_the_port_is_free_after_every_end(self):
        ends = {
            'Ctrl+Break': lambda run: run.keys('ctrl+Break'),
            'SIGTERM': lambda run: run.signal(signal.SIGTERM),
            'close button': lambda run: run.close_window(),
        }
        for name, end in ends.items():
            with self.subTest(end=name):
                port = self.users_port()
                run = self.start(port=port, user=self.user)
                port.send(b'first run\r\n')
                run.wait_screen('first run')
                self.assertTrue(exclusive(port.slave), 'the port is held while the program runs')
                end(run)
                self.assertEqual(run.wait_exit(), 1)
                self.assertFalse(exclusive(port.slave), 'the port is left in exclusive mode')
                may, reason = self.user_may_open(port.path)
                self.assertTrue(may, 'another program cannot open the port: ' + reason)
                # Tavrel started again opens it at once.
                again = self.start(port=port, user=self.user)
                port.send(b'second run\r\n')
                text = again.wait_screen('second run')
                self.assertNotIn(HELD, text)
                self.assertNotIn(WAITING, text)
                again.signal()
                self.assertEqual(again.wait_exit(), 1)
                self.assertFalse(exclusive(port.slave))

    def test_a_port_the_user_may_not_open_says_who_may(self):
        dialout = grp.getgrnam('dialout').gr_gid
        cases = [
            # As serial devices are in some containers: joining root's group
            # would not help, and is no advice to give.
            (0o600, 0, 'only its owner root may open it (mode 0600)'),
            (0o660, 0, 'only its owner root and group root may open it (mode 0660)'),
            (0o660, dialout, 'add your user to group dialout and log in again'),
        ]
        for mode, group, advice in cases:
            with self.subTest(mode=oct(mode), group=group):
                port = self.new_port()
                os.chown(port.path, 0, group)
                os.chmod(port.path, mode)
                run = self.start(port=port, user=self.user)
                text = run.wait_screen(re.compile(re.escape(WAITING) + r'\.'))
                self.assertIn('\nCannot open %s: permission denied; %s\n' % (port.path, advice), text)
                run.signal()
                self.assertEqual(run.wait_exit(), 1)

    def test_a_data_folder_the_user_may_not_write(self):
        # The folder Tavrel starts in is root's: the data folder cannot be
        # made, and the fatal error gives that reason, not the missing
        # folder that the log file's creation then met. (The fatal error
        # comes on standard error, which the window shows beside the
        # program's own lines, so its place among them is not fixed.)
        os.chown(self.cwd, 0, 0)
        os.chmod(self.cwd, 0o755)
        port = self.users_port()
        run = self.start(port=port, user=self.user)
        run.wait_screen(re.compile(r'Fatal error: (Permission denied|No such file or directory)'))
        text = run.wait_screen('-- aborted')
        self.assertRegex(text, r'\n\d\d\.\d{3}: Cannot create file: Tavrel/pts\d+ \d{4}-\d\d-\d\d 000\.log\n')
        self.assertIn('\nFatal error: Permission denied', text)
        self.assertNotIn('No such file', text)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, 'Tavrel')))
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        self.assertFalse(exclusive(port.slave))


if __name__ == '__main__':
    e2e.main()
