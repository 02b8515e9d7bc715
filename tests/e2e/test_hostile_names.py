#!/usr/bin/env python3
"""File names from the controller that would leave the data folder or that
no file system takes, over "#LOGON", "#CSVON" and ESC L: each gives one
line on the console, the save file that was open stays open, nothing is
created outside the data folder, and the session goes on."""
# e2e: wine
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

REFUSED = 'File name from the controller refused ('


class HostileNames(e2e.TavrelTestCase):

    def names(self):
        outside = self.outside
        # (name, reason shown); names without blanks go over the line
        # commands too, the others over ESC L only.
        return [
            ('../evil', 'path separator'),
            ('..', 'parent folder'),
            ('..evil..', 'parent folder'),
            ('a/b', 'path separator'),
            ('a\\b', 'path separator'),
            (outside + '/abs', 'path separator'),
            ('C:evil', 'drive or stream'),
            ('C:\\evil', 'drive or stream'),
            ('c:/evil', 'drive or stream'),
            ('data.txt:stream', 'drive or stream'),
            ('x' * 300, 'too long'),
            ('y' * 200, 'too long'),
            ('CON', 'device name'),
            ('nul.txt', 'device name'),
            ('COM1', 'device name'),
            ('lpt9.log', 'device name'),
            ('evil.', 'leading or trailing blank or dot'),
            ('.', 'leading or trailing blank or dot'),
            ('a?b', 'character not allowed'),
            ('a*b', 'character not allowed'),
            ('a|b', 'character not allowed'),
            ('a<b', 'character not allowed'),
            ('a>b', 'character not allowed'),
            ('a"b', 'character not allowed'),
            (' lead', 'leading or trailing blank or dot'),
            ('trail ', 'leading or trailing blank or dot'),
            ('a\x01b', 'character not allowed'),
            ('line\r\nbreak', 'character not allowed'),
            ('\x00', 'character not allowed'),
            ('\x7f', 'character not allowed'),
        ]

    def commands(self, name):
        """The ways the controller can send the name."""
        raw = name.encode('latin-1')
        ways = [('ESC L', b'\x1bL' + bytes([len(raw)]) + raw)] if len(raw) < 256 else []
        if not any(c in name for c in ' \r\n\x00\x01\x7f'):
            ways.append(('#LOGON', b'#LOGON ' + raw + b'\r\n'))
            if '.' not in name.rsplit('/', 1)[-1].rsplit('\\', 1)[-1]:
                # "#CSVON" puts .csv in place of the extension.
                ways.append(('#CSVON', b'#CSVON ' + raw + b'\r\n'))
        return ways

    def test_hostile_names(self):
        self.outside = os.path.join(self.work, 'outside')
        os.makedirs(self.outside)
        run = self.start()
        run.resize_window(1180, 900)
        run.port.send(b'#LOGON keep\r\n')
        run.wait_screen('Open save file')
        cases = []
        for name, reason in self.names():
            for way, data in self.commands(name):
                cases.append((name, reason, way, data))
        kept = b''
        batch = 12
        for start in range(0, len(cases), batch):
            # A clean screen for each batch: the controller's form feed.
            run.port.send(b'\x0c')
            part = cases[start:start + batch]
            for index, (name, reason, way, data) in enumerate(part, start):
                run.port.send(data + b'mark %d\r\n' % index)
                if way != 'ESC L':
                    kept += data
                kept += b'mark %d\r\n' % index
            lines = run.wait_screen('mark %d' % (start + len(part) - 1)).split('\n')
            refusals = [k for k, line in enumerate(lines) if line.startswith(REFUSED)]
            self.assertEqual(len(refusals), len(part), '\n'.join(lines))
            for k, (index, (name, reason, way, data)) in zip(refusals, enumerate(part, start)):
                with self.subTest(name=name, way=way):
                    line = lines[k]
                    self.assertTrue(line.startswith(REFUSED + reason + '): '), line)
                    # The message is one line and, as the program's messages
                    # do, ends without a line end: after ESC L the
                    # controller's next text follows on the same line, after
                    # a line command its LF moves down a line.
                    if name.isprintable() and ' ' not in name:  # blanks show as $20
                        # "#CSVON" checks the name with .csv in place.
                        checked = name + '.csv' if way == '#CSVON' else name
                        shown = checked[:60] + ('...' if len(checked) > 60 else '')
                        rest = 'mark %d' % index if way == 'ESC L' else ''
                        self.assertEqual(line, REFUSED + reason + '): ' + shown + rest)
                    if way != 'ESC L':
                        self.assertEqual(lines[k + 1].strip(), 'mark %d' % index)

        # The session goes on: the save file kept every line, a good name
        # still works.
        run.port.send(b'#LOGON good\r\nfine\r\n#LOGOFF\r\n')
        run.wait_screen('Close save file Tavrel%sgood_000.log' % e2e.SEP)
        self.assertEqual(run.read_data('keep_000.log'), kept + b'#LOGON good\r\n')
        self.assertEqual(run.read_data('good_000.log'), b'fine\r\n')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

        self.assertEqual(sorted(run.data_files()), sorted([run.log_name(), 'keep_000.log', 'good_000.log']))
        self.assertEqual(os.listdir(self.outside), [])
        made = []
        for folder, _, files in os.walk(self.work):
            if os.path.abspath(folder) in (run.data_path(), os.path.abspath(self.registry)):
                continue
            made += [os.path.relpath(os.path.join(folder, f), self.work) for f in files]
        self.assertEqual(sorted(made), ['run/program-output.txt'])


if __name__ == '__main__':
    e2e.main()
