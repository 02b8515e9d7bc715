#!/usr/bin/env python3
"""The window as a service engineer uses it while a controller talks: the
view keeps following the output when the window is made smaller (and stays
where the user scrolled it), a selection stays on its text while lines come
in, a copy gives the characters the window shows, and the simulator's
screen is readable. Runs natively and, with Tavrel.exe, under wine."""
# e2e: wine
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402


def numbered(first, count, text='reading'):
    return b''.join(b'%s %04d\r\n' % (text.encode(), i) for i in range(first, first + count))


class WindowUse(e2e.TavrelTestCase):

    def wheel_up(self, run, notches):
        x, y, width, height = run.geometry()
        run.xdotool('mousemove', x + width // 3, y + height // 3)
        for _ in range(notches):
            run.xdotool('click', 4)
            time.sleep(0.05)

    def test_view_follows_output_after_the_window_gets_smaller(self):
        run = self.start()
        run.port.send(numbered(0, 150))
        run.wait_screen('reading 0149')
        # Smaller: the newest lines must stay in view, now and as more come.
        run.resize_window(600, 400)
        run.port.send(numbered(150, 5))
        lines = e2e.wait_for(lambda: (lambda s: 'reading 0154' in s and s)(run.screen_text()), 15, 0.3,
                             'the newest reading in view after the window got smaller')
        self.assertNotIn('reading 0100', lines)
        # Smaller again, in the other direction too.
        run.resize_window(900, 300)
        run.port.send(numbered(155, 3))
        e2e.wait_for(lambda: 'reading 0157' in run.screen_text(), 15, 0.3, 'the newest reading in view')

        # Scrolled back by the user: a resize leaves the view where it is.
        self.wheel_up(run, 10)
        time.sleep(0.3)
        first = run.screen_lines()[0]
        self.assertRegex(first, r'^reading 01[0-3]\d$')
        run.resize_window(700, 220)
        run.port.send(numbered(158, 3))
        time.sleep(0.5)
        lines = run.screen_lines()
        self.assertEqual(lines[0], first)
        self.assertNotIn('reading 0160', lines)

    def clipboard(self, run):
        result = subprocess.run(['xclip', '-o', '-selection', 'clipboard'], env=run.env,
                                capture_output=True, timeout=5)
        return result.stdout if result.returncode == 0 else b''

    def copy_now(self, run):
        """Ctrl+C; the clipboard's lines (empty when nothing was copied)."""
        subprocess.run(['xclip', '-selection', 'clipboard', '-i', '/dev/null'], env=run.env, timeout=5)
        run.focus()
        run.xdotool('key', '--clearmodifiers', 'ctrl+c')
        try:
            copied = e2e.wait_for(lambda: self.clipboard(run), 3, 0.1, 'the copy')
        except e2e.E2EError:
            return []
        return copied.decode('utf-8').replace('\r\n', '\n').split('\n')[:-1]

    def test_selection_moves_with_its_text_while_lines_come_in(self):
        run = self.start()
        # A full store: every new line drops the oldest and moves the text up.
        run.port.send(numbered(0, 1100, 'line'))
        run.wait_screen('line 1099')
        left, top, right, bottom = run._client_area()
        run.xdotool('mousemove', left + 1, (top + bottom) // 2)
        run.xdotool('mousedown', 1)
        time.sleep(0.1)
        run.xdotool('mousemove', left + 60, (top + bottom) // 2 + 40)
        time.sleep(0.1)
        run.xdotool('mouseup', 1)
        selected = self.copy_now(run)
        self.assertGreaterEqual(len(selected), 2)
        self.assertTrue(all(line.startswith('line ') for line in selected), selected)
        # New lines scroll the store and the view while the user reaches for
        # Ctrl+C again: the selection stays on its text.
        for start in range(1100, 1160, 10):
            run.port.send(numbered(start, 10, 'line'))
            time.sleep(0.1)
        run.wait_log(b'line 1159\r\n', 30)
        time.sleep(0.3)
        self.assertEqual(self.copy_now(run), selected)
        # Once its first line has left the store, the selection is gone.
        run.port.send(numbered(1160, 1000, 'line'))
        run.wait_log(b'line 2159\r\n', 30)
        time.sleep(0.3)
        self.assertEqual(self.copy_now(run), [])
        run.xdotool('click', 1)

    def test_copy_gives_the_characters_shown(self):
        run = self.start()
        text = 'price: \u20ac 12.50 ohm: \u03a9 arrow: \u2192 \u4e2d caf\u00e9 cafe\u0301 \u00b5m'
        run.port.send(b'\r\n' + text.encode('utf-8') + b'\r\nend of test\r\n')
        screen = run.wait_screen('end of test')
        self.assertIn(text, screen.split('\n'))
        for character in '\x00\x01\x02\x03\x7f\x92':
            self.assertNotIn(character, screen)

    def test_partly_visible_bottom_row_is_clipped_cleanly(self):
        run = self.start()
        # Identical rows on blue: each row of the window looks the same.
        row = b'\x1b[44m' + b'Wg|jpqy Tavrel ' * 8 + b'\x1b[40m\r\n'
        run.port.send(row * 120)
        run.wait_screen('Wg|jpqy Tavrel')

        def measure():
            """(cell height, pixel lines of the partly visible row, whether
            that part is the top of a whole row with the bar right below)."""
            image = run.image()
            left = image.width // 8
            band = range(left, left + 200)

            def line(y):
                return bytes(image.pixels[3 * (y * image.width + band.start):3 * (y * image.width + band.stop)])

            def blue(y):
                return any(image.at(x, y)[2] > 100 and max(image.at(x, y)[:2]) < 60 for x in band)

            top = next(y for y in range(image.height) if blue(y))
            end = next(y for y in range(top, image.height) if not blue(y))
            height = next(p for p in range(6, 60) if all(line(top + y) == line(top + y + p) for y in range(2 * p)))
            part = (end - top) % height
            clean = (all(line(end - part + y) == line(end - part - height + y) for y in range(part))
                     and min(image.at(x, end)[0] for x in band) > 150)
            return height, part, clean

        # Rows of text down to the bottom of the window (the view scrolled
        # back a little), the window a part of a row lower than whole rows.
        self.wheel_up(run, 2)
        x, y, width, height = run.geometry()
        for attempt in range(2):
            cell, part, clean = measure()
            if cell // 4 <= part <= cell - cell // 4:
                break
            height += cell // 2
            run.resize_window(width, height)
        self.assertTrue(cell // 4 <= part <= cell - cell // 4, (cell, part))
        self.assertTrue(clean, 'the bottom row (%d of %d pixel lines shown) is not the top of a whole row' % (part, cell))

    def simulator(self):
        if e2e.WINE:
            return None
        program = os.path.join(os.path.dirname(e2e.PROGRAM), 'tavrelsim')
        return program if os.path.exists(program) else None

    @e2e.native_only
    def test_simulator_screen_is_white_on_black_between_coloured_pieces(self):
        program = self.simulator()
        if not program:
            self.skipTest('the simulator is not built')
        simulator = subprocess.Popen([program, '--interval', '200'], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=self.work)
        try:
            first = simulator.stdout.readline().decode()
            self.assertIn(' on ', first)
            device = first.split(' on ', 1)[1].strip()
            run = self.start(args=[device])
            run.wait_screen('W-200  G')
            run.type('help')
            run.keys('Return')
            run.wait_screen('W-200 commands')
            time.sleep(0.5)
            self.keep_screenshot(run, 'simulator')
            image = run.image()
            # Blue is the background of the two labels only (the banner's
            # title and the reading's "W-200"), not of whole lines.
            blue = image.count((0, 0, 255), 60)
            x, y, width, height = run.geometry()
            self.assertLess(blue, 20 * width, 'blue pixels: %d' % blue)
            # Everything else stands on black: most of the window.
            self.assertGreater(image.count((0, 0, 0), 30), width * height // 2)
            run.close_window()
            run.wait_exit()
        finally:
            simulator.terminate()
            simulator.wait(timeout=10)
            simulator.stdout.close()


if __name__ == '__main__':
    e2e.main()
