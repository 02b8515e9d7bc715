#!/usr/bin/env python3
"""Every way the program ends from inside the receive loop: the window
closed, Ctrl+Break, SIGTERM, SIGINT and SIGHUP. Each ends with exit status
1, with the log and an open save file complete on disk. (The end through
the fatal-error prompt is in test_port.py.)"""
# e2e: wine
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402


class Exit(e2e.TavrelTestCase):

    def run_until(self, end):
        run = self.start()
        sent = b'#LOGON exit\r\n'
        run.port.send(sent)
        run.wait_screen('Open save file')
        # More than the file buffer's 32 KiB, in bursts, so that the files
        # are written in blocks as well as at the end.
        lines = b''.join(b'reading %05d 12.345 kg\r\n' % i for i in range(1600))
        run.port.send(lines, chunk=4096)
        run.port.send(b'last line\r\n')
        sent += lines + b'last line\r\n'
        run.wait_screen('last line')
        end(run)
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), sent)
        self.assertEqual(run.read_data('exit_000.log'), lines + b'last line\r\n')
        return run

    def test_window_closed(self):
        self.run_until(lambda run: run.close_window())

    def test_ctrl_break(self):
        self.run_until(lambda run: run.keys('ctrl+Break'))

    @e2e.native_only
    def test_stop_signals(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                self.run_until(lambda run: run.signal(number))
                for name in os.listdir(os.path.join(self.cwd, 'Tavrel')):
                    os.remove(os.path.join(self.cwd, 'Tavrel', name))


if __name__ == '__main__':
    e2e.main()
