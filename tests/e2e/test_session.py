#!/usr/bin/env python3
"""A session as a service engineer sees it: the banner and the title, the
controller's text and a save file switched by line commands, keys reaching
the controller, the window closed, and the log file holding every byte.
Runs natively and, with Tavrel.exe, under wine."""
# e2e: wine
import datetime
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

WAITING = '<<< Waiting for comm port to be ready >>>'


class Session(e2e.TavrelTestCase):

    def test_session_from_banner_to_closed_window(self):
        run = self.start(by_number=True)
        number = int(run.args[-1])
        self.assertEqual(run.title(), ' COM%d 115200 (Ctrl+H for help)' % number)

        lines = run.screen_lines()
        today = datetime.date.today().strftime('%Y-%m-%d')
        log_name = 'COM%d %s 000.log' % (number, today)
        self.assertEqual(lines[:2], ['', 'Tavrel 6.11r02 COM%d 115200' % number])
        self.assertTrue(lines[2].startswith('Data folder : ') and lines[2].endswith('Tavrel'), lines[2])
        # Full paths are written with "/" on both systems.
        self.assertTrue(lines[3].startswith('Log file    : ') and lines[3].endswith('/Tavrel/' + log_name),
                        lines[3])
        self.assertEqual(run.data_files(), [log_name])

        stream = (b'Pondra W300 ready\r\n'
                  b'#LOGON run1\r\n'
                  b'weight 12.5 kg\r\n'
                  b'\x1b[32mgreen\x1b[0m text\r\n'
                  b'#LOGOFF\r\n'
                  b'after the save file\r\n')
        run.port.send(stream)
        screen = run.wait_screen('after the save file')
        self.assertIn('Open save file Tavrel%srun1_000.log' % e2e.SEP, screen)
        self.assertIn('Close save file Tavrel%srun1_000.log' % e2e.SEP, screen)
        self.assertIn('weight 12.5 kg', screen)
        self.assertIn('green text', screen)
        # The save file holds the lines between the commands, printable
        # bytes only: the byte after ESC is not kept, the parameters of a colour
        # sequence travel as text.
        self.assertEqual(run.read_data('run1_000.log'), b'weight 12.5 kg\r\n32mgreen0m text\r\n')

        # Keys reach the controller as typed; Ctrl+P asks for a screenshot.
        run.type('tare')
        run.port.expect(b'tare')
        run.keys('Return')
        run.port.expect(b'\r')
        run.keys('ctrl+p')
        self.assertEqual(run.port.expect(b'screen h\r'), b'screen h\r')
        run.keys('Up')
        run.port.expect(b'\x1b[A')
        self.keep_screenshot(run, 'session')

        # The line goes quiet: the log on disk already holds everything.
        run.wait_log(b'after the save file\r\n')
        self.assertEqual(run.log(), e2e.logged(stream))

        run.port.send(b'last words\r\n')
        run.wait_screen('last words')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), e2e.logged(stream) + b'last words\r\n')
        self.assertEqual(sorted(run.data_files()), sorted([log_name, 'run1_000.log']))

    def test_a_baud_rate_the_port_cannot_take(self):
        # -b abc reads as 0, as -b 0 does: one line says why the port is not
        # used, then the wait for the port; nothing is read from the line.
        for value in ('0', 'abc'):
            with self.subTest(value=value):
                run = self.start('-b', value, by_number=True)
                number = int(run.args[-1])
                self.assertEqual(run.title(), ' COM%d 0 (Ctrl+H for help)' % number)
                text = run.wait_screen(re.compile(re.escape(WAITING) + r'\.'))
                # Natively the port is the device its variable names.
                name = 'COM%d' % number if e2e.WINE else run.port.path
                self.assertRegex(text, r'\nTavrel 6\.11r02 COM%d 0\nCannot set %s to 0 baud: the port cannot take '
                                 r'that speed\n(.*\n)*\n%s' % (number, re.escape(name), re.escape(WAITING)))
                run.close_window()
                self.assertEqual(run.wait_exit(), 1)


if __name__ == '__main__':
    e2e.main()
