#!/usr/bin/env python3
"""File names from the controller over "#LOGON", "#CSVON" and ESC L. The
controller's name is only the start of the save file's name (name_NNN.ext):
the name that would be made is checked. Names that stay refused (they would
leave the data folder, or no file system takes them) give one line on the
console and the lines are saved under the default name, which the console
names; names that are fine once the counter and extension follow (padding
blanks, device names, dots) are used as they are. Nothing is lost, nothing
is created outside the data folder, and the session goes on."""
# e2e: wine
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

REFUSED = 'File name from the controller refused ('
OPENED = 'Open save file Tavrel' + e2e.SEP
DEFAULT = re.compile(r'Tavrel_\d{3}\.(log|csv)$')


class HostileNames(e2e.TavrelTestCase):

    def names(self):
        """(name, reason the built name is refused or None, file over ESC L
        and "#LOGON" when it is not: None for the default name)."""
        outside = self.outside
        refused = [
            ('../evil', 'path separator'),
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
            ('a?b', 'character not allowed'),
            ('a*b', 'character not allowed'),
            ('a|b', 'character not allowed'),
            ('a<b', 'character not allowed'),
            ('a>b', 'character not allowed'),
            ('a"b', 'character not allowed'),
            (' lead', 'leading or trailing blank or dot'),
            ('a\x01b', 'character not allowed'),
            ('line\r\nbreak', 'character not allowed'),
            ('\x00', 'character not allowed'),
            ('\x7f', 'character not allowed'),
        ]
        kept = [
            ('..', '._000.log'),
            ('CON', 'CON_000.log'),
            ('nul.txt', 'nul_000.txt'),
            ('COM1', 'COM1_000.log'),
            ('lpt9.log', 'lpt9_000.log'),
            ('evil.', 'evil_000.log'),
            ('.', None),
            ('trail ', 'trail _000.log'),
            ('LOG     ', 'LOG     _000.log'),
        ]
        return [(n, r, None) for n, r in refused] + [(n, None, f) for n, f in kept]

    def commands(self, name, file):
        """The ways the controller can send the name: (way, bytes, the file
        expected when the name is used)."""
        raw = name.encode('latin-1')
        ways = [('ESC L', b'\x1bL' + bytes([len(raw)]) + raw, file)] if len(raw) < 256 else []
        if not any(c in name for c in ' \r\n\x00\x01\x7f'):
            ways.append(('#LOGON', b'#LOGON ' + raw + b'\r\n', file))
            if '.' not in name.rsplit('/', 1)[-1].rsplit('\\', 1)[-1]:
                # "#CSVON" puts .csv in place of the extension.
                ways.append(('#CSVON', b'#CSVON ' + raw + b'\r\n', file and file.rsplit('.', 1)[0] + '.csv'))
        return ways

    def test_hostile_names(self):
        self.outside = os.path.join(self.work, 'outside')
        os.makedirs(self.outside)
        run = self.start()
        run.resize_window(1180, 900)
        cases = []
        for name, reason, file in self.names():
            for way, data, expected in self.commands(name, file):
                cases.append((name, reason, way, data, expected))
        saved = {}  # case index -> the file its lines went to
        batch = 8
        for start in range(0, len(cases), batch):
            # A clean screen for each batch: the controller's form feed.
            run.port.send(b'\x0c')
            part = cases[start:start + batch]
            for index, (name, reason, way, data, expected) in enumerate(part, start):
                run.port.send(data + b'mark %d\r\n' % index)
            lines = run.wait_screen('mark %d' % (start + len(part) - 1)).split('\n')
            # Each case: its refusal line (when refused), then the line that
            # names the file, then its mark.
            events = [line for line in lines if line.startswith(REFUSED) or line.startswith(OPENED)]
            for index, (name, reason, way, data, expected) in enumerate(part, start):
                with self.subTest(name=name, way=way):
                    self.assertTrue(events, '\n'.join(lines))
                    if reason:
                        line = events.pop(0)
                        self.assertTrue(line.startswith(REFUSED + reason + '): '), line)
                    opened = events.pop(0)
                    self.assertTrue(opened.startswith(OPENED), opened)
                    file = opened[len(OPENED):].rstrip()
                    if expected and not reason:
                        # The same name sent again takes the next number.
                        self.assertRegex(file, '^' + re.escape(expected).replace('_000', r'_\d{3}') + '$')
                    else:
                        self.assertRegex(file, DEFAULT)
                        self.assertTrue(file.endswith('.csv' if way == '#CSVON' else '.log'), file)
                    saved[index] = file
            self.assertEqual(events, [], '\n'.join(lines))

        run.port.send(b'#LOGOFF\r\n')
        run.wait_screen('#LOGOFF')
        # Every mark is in the file the console named for it.
        for index, file in saved.items():
            with self.subTest(case=cases[index][:3]):
                self.assertTrue(run.read_data(file).startswith(b'mark %d\r\n' % index))
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

        self.assertEqual(sorted(run.data_files()), sorted(set(saved.values()) | {run.log_name()}))
        self.assertEqual(os.listdir(self.outside), [])
        made = []
        for folder, _, files in os.walk(self.work):
            if os.path.abspath(folder) in (run.data_path(), os.path.abspath(self.registry)):
                continue
            made += [os.path.relpath(os.path.join(folder, f), self.work) for f in files]
        self.assertEqual(sorted(made), ['run/program-output.txt'])


if __name__ == '__main__':
    e2e.main()
