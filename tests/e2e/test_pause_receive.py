#!/usr/bin/env python3
"""A paused screen (Ctrl+S) and a selection held with the mouse button
freeze the picture, not the line: the controller simulator's steady sender,
which cannot wait (a serial line without flow control), sends through a
pause and through a held selection; the log holds every byte it sent, byte
for byte, the sender never found the line full, and what arrived while
the screen was stopped is shown once the pause or the selection ends. An
in-band command that arrives during a pause is acted on at once."""
# e2e: wine
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

RATE = 20000
SECONDS = 9
LINE = 64  # the sender's lines: 62 characters and CR LF


def sender_text(offset, count):
    """The steady sender's stream (as the simulator makes it)."""
    digits = b'0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'
    out = bytearray()
    for at in range(offset, offset + count):
        column = at % LINE
        if column == LINE - 2:
            out += b'\r'
        elif column == LINE - 1:
            out += b'\n'
        else:
            out.append(digits[(column + at // LINE) % 62])
    return bytes(out)


class Simulator:
    """tavrelsim on a pty of its own, named by a link."""

    def __init__(self, case, *options):
        self.link = os.path.join(case.work, 'controller')
        self.output = os.path.join(case.work, 'simulator.txt')
        program = os.path.join(os.path.dirname(e2e.PROGRAM), 'tavrelsim')
        with open(self.output, 'wb') as out:
            self.process = subprocess.Popen([program, '--quiet', '--no-banner', '--link', self.link] + list(options),
                                            stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        e2e.wait_for(lambda: os.path.lexists(self.link), 10, what='the simulator\'s pty')

    def text(self):
        with open(self.output, 'rb') as f:
            return f.read().decode('latin-1')

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


class PauseReceive(e2e.TavrelTestCase):

    @e2e.native_only
    def test_steady_sender_through_pause_and_selection(self):
        sim = Simulator(self, '--mode', 'send %d %d' % (RATE, SECONDS))
        try:
            run = self.start(port=self.new_port(), args=[os.path.realpath(sim.link)])
            e2e.wait_for(lambda: 'Tavrel opened the line' in sim.text(), 10, what='the line opened')
            time.sleep(1.0)

            # Ctrl+S: the picture stands still (and the line goes on).
            run.keys('ctrl+s')
            time.sleep(0.3)
            frozen = run.screen_text()
            time.sleep(1.2)
            self.assertEqual(run.screen_text(), frozen, 'the paused screen changed')
            run.keys('ctrl+s')

            # The mouse button held over the text for two seconds.
            time.sleep(1.0)
            left, top, right, bottom = run._client_area()
            run.xdotool('mousemove', left + 20, top + 20)
            run.xdotool('mousedown', 1)
            run.xdotool('mousemove', left + 200, top + 120)
            time.sleep(2.0)
            run.xdotool('mouseup', 1)
            run.xdotool('click', 1)

            ended = e2e.wait_for(lambda: re.search(r'steady sender ended: (\d+) bytes', sim.text()),
                                 SECONDS + 10, 0.2, 'the end of the steady sender')
            count = int(ended.group(1))
            self.assertGreater(count, RATE * (SECONDS - 1))
            expected = sender_text(0, count)
            self.assertNotIn('skipped', sim.text(), 'the sender found the line full')
            e2e.wait_for(lambda: len(run.log()) >= count, 10, 0.1, 'the log to hold every byte sent')
            log = run.log()
            self.assertEqual(len(log), count)
            self.assertTrue(log == expected, 'the log differs from what was sent')
            # What arrived while the screen was stopped is shown after.
            last = expected.rstrip(b'\r\n').rsplit(b'\r\n', 1)[-1].decode()
            run.wait_screen(last)
            run.close_window()
            self.assertEqual(run.wait_exit(), 1)
        finally:
            sim.stop()

    def test_in_band_commands_act_while_paused(self):
        run = self.start()
        run.port.send(b'before the pause\r\n')
        run.wait_screen('before the pause')
        run.keys('ctrl+s')
        time.sleep(0.3)
        # A save file opened, written and closed while the screen is paused.
        sent = b'#LOGON paused\r\nkept while paused\r\n#LOGOFF\r\n'
        run.port.send(sent)
        e2e.wait_for(lambda: os.path.exists(run.data_path('paused_000.log'))
                     and run.read_data('paused_000.log') == b'kept while paused\r\n', 10, 0.1,
                     'the save file written during the pause')
        run.wait_log(sent)
        self.assertNotIn('kept while paused', run.screen_text())
        run.keys('ctrl+s')
        text = run.wait_screen('Close save file')
        self.assertIn('kept while paused', text)
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)


if __name__ == '__main__':
    e2e.main()
