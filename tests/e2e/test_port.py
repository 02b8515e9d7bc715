#!/usr/bin/env python3
"""The port between bytes: the pause while Corlift's lock file exists and
the resume, a port lost and back, a port missing at start, and the end
through the fatal-error prompt when the port does not come back after a
pause. The log holds every byte received before each of them."""
import grp
import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

PAUSED = '<<< paused while Corlift uses comm port >>>'
RESUMING = ' <<< resuming >>>'
WAITING = '<<< Waiting for comm port to be ready >>>'
READY = '<<< Comm port ready >>>'


@e2e.native_only
class Port(e2e.TavrelTestCase):

    def lock_file(self, run):
        return os.path.join(self.locks, 'lockPondraCommPort' + run.args[-1])

    def test_lock_file_pause_and_resume(self):
        run = self.start(by_number=True, lock=True)
        lock = self.lock_file(run)
        run.port.send(b'before\r\n')
        run.wait_screen('before')
        with open(lock, 'w'):
            pass
        run.wait_screen(PAUSED)
        # Keys are still read while paused; with the port closed they are lost.
        run.keys('q')
        self.assertEqual(run.port.quiet(0.3), b'')
        run.wait_log(b'before\r\n')
        os.remove(lock)
        text = run.wait_screen(RESUMING)
        self.assertIn(PAUSED + RESUMING, text)
        run.port.send(b'after\r\n')
        run.wait_screen('after')
        run.keys('k')
        run.port.expect(b'k')
        run.signal()
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), b'before\r\nafter\r\n')

    def test_lock_file_present_at_start(self):
        port = self.new_port()
        number = self.com_number()
        with open(os.path.join(self.locks, 'lockPondraCommPort%d' % number), 'w'):
            pass
        run = self.start(port=port, args=[str(number)], env={'PONDRACOM%d' % number: port.path}, lock=True)
        run.wait_screen(PAUSED)
        self.assertNotIn(RESUMING, run.screen_text())
        os.remove(os.path.join(self.locks, 'lockPondraCommPort%d' % number))
        run.wait_screen(RESUMING)
        run.port.send(b'first\r\n')
        run.wait_screen('first')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), b'first\r\n')

    def test_port_lost_and_back(self):
        port = self.new_port(linked=True)
        run = self.start(port=port)
        port.send(b'one\r\n')
        run.wait_screen('one')
        port.unplug()
        run.wait_screen(re.compile(re.escape(WAITING) + r'\.\.'))
        run.wait_log(b'one\r\n')
        port.plug()
        text = run.wait_screen(READY)
        self.assertRegex(text, re.escape(WAITING) + r'\.+\n' + re.escape(READY))
        port.send(b'two\r\n')
        run.wait_screen('two')
        run.keys('ctrl+p')
        port.expect(b'screen h\r')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), b'one\r\ntwo\r\n')

    def test_port_missing_at_start(self):
        port = self.new_port(linked=True)
        port.unplug()
        run = self.start(port=port)
        run.wait_screen(re.compile(re.escape(WAITING) + r'\.\.'))
        port.plug()
        run.wait_screen(READY)
        port.send(b'hello\r\n')
        run.wait_screen('hello')
        # A stop request during a later wait for the port ends the program too.
        port.unplug()
        run.wait_screen(re.compile(r'hello\n\n' + re.escape(WAITING) + r'\.'))
        run.signal()
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), b'hello\r\n')

    def test_fatal_error_when_the_port_does_not_come_back(self):
        # The lock file goes while the port is gone: 200 attempts to reopen
        # fail, the fatal-error prompt waits for a key, the window stays
        # until the user closes it, and the log holds everything.
        port = self.new_port(linked=True)
        run = self.start(port=port, lock=True)
        lock = self.lock_file(run)
        port.send(b'weight 1\r\nweight 2\r\n')
        run.wait_screen('weight 2')
        with open(lock, 'w'):
            pass
        run.wait_screen(PAUSED)
        port.unplug()
        os.remove(lock)
        text = run.wait_screen('Press Enter key to continue', timeout=40)
        self.assertRegex(text, re.escape(PAUSED + RESUMING) + r'\n\nFatal Error: Error: .+\nPress Enter key to continue')
        self.assertEqual(run.log(), b'weight 1\r\nweight 2\r\n')
        run.keys('Return')
        run.wait_screen('-- stopped')
        self.assertTrue(run.running(), 'the window waits to be closed')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), b'weight 1\r\nweight 2\r\n')

    def test_missing_port_says_so_before_the_dots(self):
        port = self.new_port(linked=True)
        port.unplug()
        run = self.start(port=port)
        text = run.wait_screen(re.compile(re.escape(WAITING) + r'\.'))
        # (The rest of the line, the ports of this machine, may be wider
        # than the window.)
        self.assertIn('\nCannot open %s: no such device; ' % port.link, text)
        self.assertRegex(text, r'no such device; .*\n(.*\n)*\n' + re.escape(WAITING))
        port.plug()
        run.wait_screen(READY)
        run.signal()
        self.assertEqual(run.wait_exit(), 1)

    @unittest.skipIf(os.geteuid() != 0 or not shutil.which('setpriv'), 'needs root to run as another user')
    def test_port_the_user_may_not_open(self):
        # A user outside the device's group: the line names the group, the
        # dots follow; once the user may open it the session starts.
        group = grp.getgrnam('dialout').gr_gid
        port = self.new_port()
        os.chown(port.path, 0, group)
        os.chmod(port.path, 0o660)
        for folder in (self.work, self.cwd, self.registry):
            os.chmod(folder, 0o777)
        run = self.start(port=port, user=65534)
        text = run.wait_screen(re.compile(re.escape(WAITING) + r'\.'))
        name = 'pts' + os.path.basename(port.path)
        self.assertIn('Tavrel 6.11r02 %s 115200\n' % name, text)
        self.assertIn('\nCannot open %s: permission denied; add your user to group dialout and log in again\n'
                      % port.path, text)
        self.assertEqual(run.title(), ' %s 115200 (Ctrl+H for help)' % name)
        os.chmod(port.path, 0o666)
        run.wait_screen(READY)
        port.send(b'now open\r\n')
        run.wait_screen('now open')
        run.signal()
        self.assertEqual(run.wait_exit(), 1)
        self.assertTrue(run.log_name().startswith(name + ' 20'), run.log_name())
        self.assertEqual(run.log(), b'now open\r\n')


if __name__ == '__main__':
    e2e.main()
