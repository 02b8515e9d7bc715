#!/usr/bin/env python3
"""The controller's in-band commands through the real port: the line
commands and ESC L with the save files they make and the texts they show,
control bytes, ESC T and ESC G on the screen, and the log file byte for
byte (the byte after ESC and the commands' payloads left out)."""
# e2e: wine
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

S = e2e.SEP


def esc_l(name):
    return b'\x1bL' + bytes([len(name)]) + name


class LineCommands(e2e.TavrelTestCase):

    def test_save_files_texts_and_log(self):
        run = self.start()
        # (bytes sent, bytes the log keeps of them)
        parts = [
            (b'#logon test\r\n', None),
            (b'first line\r\n', None),
            (b'#LOGON\r\n', None),                      # default name; this line goes to test_000
            (b'#LOGON run1 third\r\n', None),           # run1; the third word is not part of it
            (b'ctrl \x00\x19\x1a end\r\n', None),       # $00 and $19 shown, 0x1A kept
            (b'A' * 1200 + b'\r\n', None),              # shown whole, 1000 kept
            (b'#CSVON data.txt\r\n', None),
            (b'x;y\r\n', None),
            (b'#CSVOFF\r\n', None),
            (b'#LOGOFF\r\n', None),                     # nothing open: nothing happens
            (b'not saved\r\n', None),
            (b'#LOGON data.v1.txt\r\n', None),
            (b'#LOGON data.v1.txt\r\n', None),          # the next number after the dotted base
            (esc_l(b'esc.data'), b'\x1b'),
            (b'in esc\r\n', None),
            (b'\x1bT', b'\x1b'),
            (esc_l(b''), b'\x1b'),                      # length 0 closes
            (b'#Csvon\r\n', None),                      # no name: Tavrel.csv numbered
            (b'\x1bt\x1ba', b'\x1b\x1b'),               # a time stamp; ESC a does nothing
            (b'#csvoff\r\n', None),
            (b'#LOGON data.txt\r\n#unknown word\r\n#LOGOFF\r\n', None),
            (b'\x1bG0.5,0.25,2\r', b'\x1b'),
            (b'done\r\n', None),
        ]
        stream = b''.join(sent for sent, _ in parts)
        expected_log = b''.join(e2e.logged(sent) if kept is None else kept for sent, kept in parts)
        run.port.send(stream)
        text = run.wait_screen('done')

        files = {
            'test_000.log': b'first line\r\n#LOGON\r\n',
            'Tavrel_000.log': b'#LOGON run1 third\r\n',
            'run1_000.log': b'ctrl \x1a end\r\n' + b'A' * 1000 + b'\r\n#CSVON data.txt\r\n',
            'data_000.csv': b'x;y\r\n',
            'data.v1_000.txt': b'#LOGON data.v1.txt\r\n',
            'data.v1_001.txt': b'',
            'esc_000.data': b'in esc\r\n',
            'Tavrel_000.csv': b'',
            'data_000.txt': b'#unknown word\r\n',
        }
        self.assertEqual(sorted(run.data_files()), sorted(list(files) + [run.log_name()]))
        for name, content in files.items():
            with self.subTest(file=name):
                self.assertEqual(run.read_data(name), content)

        lines = text.split('\n')
        opened = [line[len('Open save file '):] for line in lines if line.startswith('Open save file ')]
        closed = [line[len('Close save file '):] for line in lines if line.startswith('Close save file ')]
        order = ['test_000.log', 'Tavrel_000.log', 'run1_000.log', 'data_000.csv', 'data.v1_000.txt',
                 'data.v1_001.txt', 'esc_000.data', 'Tavrel_000.csv', 'data_000.txt']
        self.assertEqual(opened, ['Tavrel' + S + name for name in order])
        # "Close save file " and the name end with no line end of their own.
        self.assertEqual(len(closed), len(order))
        for shown, name in zip(closed, order):
            self.assertTrue(shown.startswith('Tavrel' + S + name), shown)
        # 0x1A goes to the terminal as text; the terminal shows it as it will.
        self.assertIn('ctrl $00$19', text)
        self.assertEqual(len(re.findall(r'^!\d{1,2}\.\d{3}s', text, re.M)), 2, text)
        self.assertIn('A' * 100, text)

        run.wait_log(b'done\r\n')
        self.assertEqual(run.log(), expected_log)
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), expected_log)

    def graph_rows(self, run, count):
        """The count graph lines above the line "end": each 221 characters,
        wrapped at the terminal's 150 columns into two rows."""
        lines = run.screen_lines()
        end = lines.index('end')
        rows = lines[end - 2 * count:end]
        return [rows[k].ljust(150) + rows[k + 1] for k in range(0, len(rows), 2)]

    @e2e.native_only
    def test_graph_lines(self):
        run = self.start()
        # Wide enough for the terminal's 150 columns.
        run.resize_window(1180, 900)
        values = [b'0.5,0.25,2\r'] + [b'0,1,-1\r'] * 18 + [b'1e9 -1e9 0.05\r', b' -0.02\t0.999,0\r']
        run.port.send(b'\x0c' + b''.join(b'\x1bG' + v for v in values))
        run.port.send(b'end\r\n')
        run.wait_screen('end')
        graph = self.graph_rows(run, 21)
        self.assertEqual(len(graph), 21, graph)
        first = graph[0].ljust(221)
        self.assertEqual((first[10], first[60], first[110], first[210], first[220]), ('-', 'O', '#', '-', 'x'))
        ordinary = graph[1].ljust(221)
        self.assertEqual((ordinary[10], ordinary[210], ordinary[0]), ('-', '-', 'x'))  # 0 and 1 lie on the axes
        tenth = graph[9].ljust(221)
        self.assertEqual((tenth[10], tenth[210]), ('+', '+'))
        self.assertEqual(tenth[30], ' ')
        twentieth = graph[19].ljust(221)
        self.assertEqual((twentieth[10], twentieth[210]), ('+', '+'))
        # The grid of every twentieth line, with the clamped values at the ends.
        self.assertEqual(twentieth[220], '#')
        self.assertEqual(twentieth[0], 'O')
        self.assertEqual(twentieth[20], 'x')
        self.assertEqual([c for c in range(221) if twentieth[c] == '+'],
                         [10] + list(range(30, 200, 20)) + [210], twentieth)
        last = graph[20].ljust(221)
        self.assertEqual((last[6], last[209], last[10]), ('#', 'O', '-'))
        run.signal()
        self.assertEqual(run.wait_exit(), 1)


if __name__ == '__main__':
    e2e.main()
