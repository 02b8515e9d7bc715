#!/usr/bin/env python3
"""Transfers from the controller, as the program receives them over its
serial line: screenshots (ESC S) compared byte for byte with bitmaps built
here, CSV and binary files (ESC C, ESC F), the state text (ESC "$") kept
across a restart of the program, and hostile payloads that must leave the
program running, answering and writing only into its data folder.
Runs natively and, with Tavrel.exe, under wine; the large hostile payloads
are in test_transfers_hostile.py."""
# e2e: wine
import base64
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

ESC = b'\x1b'


# ------------------------------------------------------------- pictures

def payload(width, height, runs, file_type=0x494E, header=12, bpp=16, images=1, table=12, offset=20):
    """The decoded screenshot: header, image-table entry, 3-byte runs."""
    head = struct.pack('>HBBIHHHHI', file_type, header, bpp, 0x00ABCDEF, images, table, width, height, offset)
    return head + b''.join(struct.pack('>HB', colour, count) for colour, count in runs)


def screenshot(data, letter=b'S', end=b'\r\n', piece=57):
    """ESC S as the controller sends it: a first line, "#" and Base64 lines,
    and a line that ends the payload."""
    lines = [b'#' + base64.b64encode(data[i:i + piece]) + end for i in range(0, len(data), piece)]
    return ESC + letter + b'screen h' + end + b''.join(lines) + b'>' + end


def widen(colour):
    r, g, b = colour & 0x1F, colour >> 5 & 0x3F, colour >> 11 & 0x1F
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def bitmap(width, height, runs):
    """The 24-bit top-down BMP Windows reads, rows padded to 4 bytes."""
    pixels = []
    for colour, count in runs:
        pixels += [widen(colour)] * count
    row = (3 * width + 3) // 4 * 4
    out = bytearray(b'BM' + struct.pack('<IHHI', 54 + row * height, 0, 0, 54))
    out += struct.pack('<IiiHHIIiiII', 40, width, -height, 1, 24, 0, row * height, 0, 0, 0, 0)
    for y in range(height):
        line = bytearray()
        for r, g, b in pixels[y * width:(y + 1) * width]:
            line += bytes((b, g, r))
        out += line + bytes(row - len(line))
    return bytes(out)


def rgb16(r, g, b):
    return r >> 3 | (g >> 2) << 5 | (b >> 3) << 11


def test_card(width, height):
    """Runs of a picture a person recognises: eight colour bars under a
    white band with a black stripe, a red frame around it all."""
    bars = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0),
            (255, 0, 255), (255, 0, 0), (0, 0, 255), (0, 0, 0)]
    colours = []
    for y in range(height):
        for x in range(width):
            if x < 3 or y < 3 or x >= width - 3 or y >= height - 3:
                c = (255, 0, 0)
            elif y < height // 4:
                c = (0, 0, 0) if height // 8 <= y < height // 8 + 4 else (255, 255, 255)
            else:
                c = bars[x * 8 // width]
            colours.append(rgb16(*c))
    runs = []
    for c in colours:
        if runs and runs[-1][0] == c and runs[-1][1] < 255:
            runs[-1] = (c, runs[-1][1] + 1)
        else:
            runs.append((c, 1))
    return runs


def fill(width, height, colours=(0x001F, 0x07E0, 0xF800, 0xFFFF)):
    runs, left, i = [], width * height, 0
    while left:
        n = min(left, 1 + (i * 53) % 255)
        runs.append((colours[i % len(colours)], n))
        left -= n
        i += 1
    return runs


def csv(name, text, letter=b'C'):
    return ESC + letter + name + b'\r' + text + ESC


def binary(name, data, block=255, letter=b'F'):
    out = bytearray(ESC + letter + bytes([len(name)]) + name)
    for i in range(0, len(data), block):
        out += bytes([len(data[i:i + block])])
        out += data[i:i + block]
    return bytes(out + b'\x00')


def state_get_reply(text):
    return ESC + b'$"' + text + b'"p'


class Transfers(e2e.TavrelTestCase):

    def saved(self, name, pixels):
        return '>>> Saving ScreenShot: Tavrel%s%s (%d)' % (e2e.SEP, name, pixels)

    def test_screenshots(self):
        run = self.start()
        card = test_card(160, 96)
        cases = [
            # stream, file name, width, height, runs
            (screenshot(payload(160, 96, card)), 'ScreenShot001.bmp', 160, 96, card),
            (screenshot(payload(5, 3, fill(5, 3)), letter=b's', end=b'\r'), 'ScreenShot002.bmp', 5, 3, fill(5, 3)),
            (screenshot(payload(0, 0, [])), 'ScreenShot003.bmp', 0, 0, []),
            (screenshot(payload(800, 416, fill(800, 416))), 'ScreenShot005.bmp', 800, 416, fill(800, 416)),
        ]
        # A gap is reused, a taken name skipped.
        with open(run.data_path('ScreenShot004.bmp'), 'wb') as f:
            f.write(b'taken')
        for stream, name, width, height, runs in cases:
            run.port.send(stream)
            screen = run.wait_screen(self.saved(name, width * height), timeout=20)
            self.assertIn(' - complete', screen)
            self.assertEqual(run.read_data(name), bitmap(width, height, runs), name)
        self.assertEqual(run.read_data('ScreenShot004.bmp'), b'taken')
        self.keep_screenshot(run, 'transfers-screenshots')

        # Refused pictures: the message, no file; the rest of the payload
        # reaches the screen as text.
        refused = [
            (payload(1, 1, [(0, 1)], file_type=0x4E49), ' - unknown screenshot format, FileType=4E49'),
            (payload(800, 417, [(0xFFFF, 255)] * 3), ' - screenshot is too big'),
            (payload(3, 2, [(0xFFFF, 7)]), 'Data error'),
            (payload(3, 2, [(0xFFFF, 5)]), 'Data error'),
        ]
        for i, (data, message) in enumerate(refused):
            before = run.data_files()
            run.port.send(b'\r\nbefore %d\r\n' % i + screenshot(data, piece=64) + b'after %d\r\n' % i)
            screen = run.wait_screen('after %d' % i, timeout=20)
            segment = screen[screen.rindex('before %d' % i):]
            self.assertIn(message, segment)
            self.assertEqual(run.data_files(), before, message)
        self.assertTrue(run.running())

        # The payloads were read by the handler: the log holds ESC and what
        # reached the loop after each picture (the LF after the last line
        # used, then the line that ended the payload); after a refused
        # picture the rest of its lines.
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        log = run.log()
        self.assertTrue(log.startswith(ESC + b'\n>\r\n' + ESC + b'>\r'), log[:40])

    def test_csv_and_binary_files(self):
        run = self.start()
        with open(run.data_path('log_000.csv'), 'wb') as f:
            f.write(b'zero')
        with open(run.data_path('log_001.csv'), 'wb') as f:
            f.write(b'one')
        every = bytes(range(256)) * 3
        stream = (csv(b'log', b'1;2\r3;4\r') + b'a\r\n' +
                  csv(b'crlf', b'x\r\ny\r\n', letter=b'c') + b'b\r\n' +
                  csv(b'empty', b'') +
                  binary(b'blocks.bin', b'abcde', block=3) + b'c\r\n' +
                  binary(b'every.bin', every, block=200, letter=b'f') + b'done\r\n')
        run.port.send(stream)
        screen = run.wait_screen('done')
        folder = 'Tavrel' + e2e.SEP
        for text in ('>>> Receiving: %slog_002.csv' % folder, '>>> Saving: %slog_002.csv(8)' % folder,
                     '>>> Saving: %scrlf_000.csv(6)' % folder, '>>> Saving: %sempty_000.csv(0)' % folder,
                     '>>> Receiving: blocks.bin', '>>> Saving: blocks.bin', ' - complete'):
            self.assertIn(text, screen)
        self.assertEqual(run.read_data('log_002.csv'), b'1;2\r\n3;4\r\n')
        self.assertEqual(run.read_data('log_000.csv'), b'zero')
        self.assertEqual(run.read_data('crlf_000.csv'), b'x\r\n\ny\r\n\n')
        self.assertEqual(run.read_data('empty_000.csv'), b'')
        self.assertEqual(run.read_data('blocks.bin'), b'abcde')
        self.assertEqual(run.read_data('every.bin'), every)
        run.wait_log(b'done\r\n')
        self.assertEqual(run.log(), ESC + b'a\r\n' + ESC + b'b\r\n' + ESC + ESC + b'c\r\n' + ESC + b'done\r\n')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

    def test_state_data_across_a_restart(self):
        text = b'0123456789ABCDEFGHIJKLMNOPQR'  # 28 characters, the most there is
        run = self.start()
        run.port.send(b'before ' + ESC + b'$"' + text + b'"P' + ESC + b'$G' + b' after\r\n')
        run.port.expect(state_get_reply(text))
        screen = run.wait_screen('before  after')
        self.assertNotIn(text.decode(), screen)
        # Lower-case p and M do nothing; a get still answers the same.
        run.port.send(ESC + b'$"other"p' + ESC + b'$M' + ESC + b'$G')
        self.assertEqual(run.port.expect(state_get_reply(text)), state_get_reply(text))
        run.port.send(b'end\r\n')
        run.wait_log(b'end\r\n')
        self.assertEqual(run.log(), b'before ' + ESC + ESC + b' after\r\n' + ESC + ESC + ESC + b'end\r\n')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

        run = self.start(port=self.new_port())
        run.port.send(ESC + b'$G')
        self.assertEqual(run.port.expect(state_get_reply(text)), state_get_reply(text))
        # An empty put deletes it, for the next run too.
        run.port.send(ESC + b'$P' + ESC + b'$G')
        run.port.expect(state_get_reply(b''))
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        run = self.start(port=self.new_port())
        run.port.send(ESC + b'$G')
        run.port.expect(state_get_reply(b''))
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

    def outside_files(self):
        """Every file below the test's folder other than the data folder,
        the registry store and the program's captured output."""
        found = []
        for folder, _, files in os.walk(self.work):
            relative = os.path.relpath(folder, self.work)
            if relative.split(os.sep)[:2] == ['run', 'Tavrel'] or relative.split(os.sep)[0] == 'registry':
                continue
            found += [os.path.join(relative, f) for f in files if f != 'program-output.txt']
        return found

    def test_hostile_names(self):
        """ESC F takes the controller's name as the file name: hostile ones
        are refused and the blocks dropped. ESC C builds name_NNN.csv: the
        built name is checked, and a refused one gives way to the default
        name; the text is saved either way, inside the data folder."""
        run = self.start()
        names = [b'../escape', b'..\\escape', b'/tmp/tavrel-escape', b'sub/escape', b'C:escape',
                 b'..', b'', b'con', b'x' * 121]
        stream = b''
        for i, name in enumerate(names):
            stream += binary(name[:255], b'payload %d' % i) + b'line %d\r\n' % i
            if len(name) <= 120:
                stream += csv(name, b'text %d\r' % i) + b'csv %d\r\n' % i
        run.port.send(stream + b'names done\r\n')
        screen = run.wait_screen('names done')
        self.assertIn('File name from the controller refused (path separator): ../escape', screen)
        self.assertIn('File name from the controller refused (path separator): ../escape_000.csv', screen)
        self.assertIn('line %d' % (len(names) - 1), screen)
        self.assertEqual(screen.count(' - complete'), 8)
        folder = 'Tavrel' + e2e.SEP
        for i, name in enumerate(names[:-1]):
            saving = re.search(r'>>> Saving: %s(\S+)\(%d\)' % (re.escape(folder), len('text %d' % i) + 1),
                               screen.split('csv %d' % i)[0].split('line %d' % i)[-1])
            self.assertTrue(saving, 'ESC C %r' % name)
            self.assertEqual(run.read_data(saving.group(1)), b'text %d\r\n' % i)
        csvs = sorted(f for f in run.data_files() if not f.endswith('.log'))
        self.assertEqual(csvs, ['._000.csv', 'Tavrel_000.csv', 'Tavrel_001.csv', 'Tavrel_002.csv', 'Tavrel_003.csv',
                                'Tavrel_004.csv', 'Tavrel_005.csv', 'con_000.csv'])
        self.assertEqual(self.outside_files(), [])
        self.assertFalse(os.path.exists('/tmp/tavrel-escape'))
        self.assertFalse(os.path.exists('/tmp/tavrel-escape_000.csv'))
        run.port.send(ESC + b'$"still here"P' + ESC + b'$G')
        run.port.expect(state_get_reply(b'still here'))
        # Every payload byte was the handler's: the log holds the lines.
        run.wait_log(b'names done\r\n')
        lines = [l for l in run.log().split(b'\r\n') if l]
        self.assertEqual(lines[:2], [ESC + b'line 0', ESC + b'csv 0'])
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

    def test_csv_names_padded_and_dotted(self):
        """Firmware that pads its names to a fixed width, over ESC C and
        ESC L; and a name with a dot sent twice over ESC C: each reception
        gets a file of its own."""
        run = self.start()
        run.port.send(csv(b'LOG     ', b'padded\r') + b'one\r\n' +
                      b'\x1bL\x08LOG     ' + b'saved line\r\n' + b'\x1bL\x00' +
                      csv(b'a.b', b'first\r') + csv(b'a.b', b'second\r') + b'done\r\n')
        screen = run.wait_screen('done')
        self.assertNotIn('refused', screen)
        self.assertEqual(screen.count(' - complete'), 3)
        self.assertEqual(run.read_data('LOG     _000.csv'), b'padded\r\n')
        self.assertEqual(run.read_data('LOG     _000.log'), b'saved line\r\n')
        self.assertEqual(run.read_data('a_000.csv'), b'first\r\n')
        self.assertEqual(run.read_data('a_001.csv'), b'second\r\n')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)


    def test_live_log_of_another_instance(self):
        """Two programs in one folder: the second is sent a binary file named
        like the first one's live log. The log stays whole and goes on
        growing; the transfer reports its failure."""
        first = self.start()
        live = first.log_name()
        first.port.send(b'first line\r\n')
        first.wait_log(b'first line\r\n')
        second = self.start(port=self.new_port())
        # The second program's log is made once its port is open. (Under
        # wine the harness's wait for a window may see the first program's
        # window and return before the second has got that far.)
        own = e2e.wait_for(lambda: [f for f in second.data_files() if f.endswith('.log') and f != live], 30,
                           what="the second program's log")
        self.assertEqual(len(own), 1, second.data_files())
        second.port.send(binary(live.encode('latin-1'), b'overwritten') + b'after\r\n')
        e2e.wait_for(lambda: b'after' in second.read_data(own[0]), 30, what="the second program's log")
        if not e2e.WINE:
            # (Under wine the screens of two programs at once are not read
            # back reliably.)
            screen = second.wait_screen('after')
            self.assertIn('>>> Saving: ' + live, screen)
            self.assertIn(' - save failed: ', screen)
            self.assertNotIn(' - complete', screen)
        first.port.send(b'second line\r\n')
        e2e.wait_for(lambda: b'second line' in first.read_data(live), 5, what='the live log to grow')
        self.assertEqual(first.read_data(live), b'first line\r\nsecond line\r\n')
        if not e2e.WINE:
            # (Under wine the harness cannot tell the two windows apart; the
            # programs are ended at the test's end.)
            for run in (second, first):
                run.close_window()
                self.assertEqual(run.wait_exit(), 1)

if __name__ == '__main__':
    e2e.main()
