#!/usr/bin/env python3
"""The engineer's keys: typed keys and special keys reach the controller,
the key commands act (Ctrl+P, Ctrl+T, Ctrl+L, Ctrl+X, Delete, Ctrl+Z), and
the window's place is remembered per port after the user moves it and
restored at the next start."""
# e2e: wine
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

S = e2e.SEP


class Keys(e2e.TavrelTestCase):

    def test_keys_reach_the_controller(self):
        run = self.start()
        cases = [
            (['a', 'Z', '1', 'space', 'Return'], b'aZ1 \r'),
            (['ctrl+p'], b'screen h\r'),
            (['ctrl+t'], b'tracehistory\r'),
            (['Up'], b'\x1b[A'),
            (['Down'], b'\x1b[B'),
            (['Right'], b'\x1b[C'),
            (['Left'], b'\x1b[D'),
            (['Home'], b'\x1b[1~'),
            (['F1'], b'\x1b[11~'),
            (['Tab', 'ctrl+a'], b'\t\x01'),
        ]
        for keys, sent in cases:
            with self.subTest(keys=keys):
                run.keys(*keys)
                self.assertEqual(run.port.expect(sent), sent)
                self.assertEqual(run.port.quiet(0.2), b'')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

    def test_key_commands(self):
        run = self.start()
        # Delete and Ctrl+X clear the screen and send nothing.
        for key in ('Delete', 'ctrl+x'):
            with self.subTest(key=key):
                run.port.send(b'text before the clear\r\n')
                run.wait_screen('text before the clear')
                run.keys(key)
                self.assertEqual(e2e.wait_for(lambda: run.screen_text().strip() == '', 5, 0.2, 'a clear screen'),
                                 True)
                self.assertEqual(run.port.quiet(0.2), b'')

        # Ctrl+L twice: the default save file opened and closed.
        run.keys('ctrl+l')
        run.wait_screen('Open save file Tavrel%sTavrel_000.log' % S)
        run.port.send(b'kept line\r\n')
        run.wait_screen('kept line')
        run.keys('ctrl+l')
        text = run.wait_screen('Close save file Tavrel%sTavrel_000.log' % S)
        self.assertEqual(text.count('save file'), 2)
        self.assertEqual(run.read_data('Tavrel_000.log'), b'kept line\r\n')
        run.keys('ctrl+l')
        run.wait_screen('Open save file Tavrel%sTavrel_001.log' % S)
        self.assertEqual(run.port.quiet(0.2), b'')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(sorted(run.data_files()), sorted([run.log_name(), 'Tavrel_000.log', 'Tavrel_001.log']))

    @e2e.native_only
    def test_geometry_remembered_per_port(self):
        port = self.new_port()
        run = self.start(port=port, args=['7'], env={'PONDRACOM7': port.path})
        x, y, width, height = run.geometry()
        self.assertEqual(os.listdir(self.registry), [], 'nothing stored before the user moves the window')

        run.move_window(300, 200)
        values = e2e.wait_for(lambda: self.geometry_values(7), 5, 0.1, 'the geometry in the registry')
        self.assertEqual(values, {'X': '300', 'Y': '200', 'W': str(width), 'H': str(height)})
        # Written once: the store file is not rewritten while the window stays.
        store = self.store_file()
        before = os.stat(store)
        time.sleep(1.0)
        after = os.stat(store)
        self.assertEqual((before.st_ino, before.st_mtime_ns), (after.st_ino, after.st_mtime_ns))

        # Ctrl+Z: top-left corner, 120 x 60 cells; the registry keeps the
        # user's place.
        run.keys('ctrl+z')
        e2e.wait_for(lambda: run.geometry()[:2] == (0, 0), 5, 0.1, 'the window at the corner')
        time.sleep(0.3)
        self.assertEqual(self.geometry_values(7), values)
        self.assertEqual(run.geometry()[2:], (width, height))
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

        # The next start on the same port comes back where the user left it.
        port = self.new_port()
        run = self.start(port=port, args=['COM7'], env={'PONDRACOM7': port.path})
        self.assertEqual(run.geometry(), (300, 200, width, height))
        run.signal()
        self.assertEqual(run.wait_exit(), 1)
        # Another port keeps the terminal's own place.
        port = self.new_port()
        run = self.start(port=port, args=['8'], env={'PONDRACOM8': port.path})
        self.assertEqual(run.geometry(), (x, y, width, height))
        run.signal()
        run.wait_exit()

    def store_file(self):
        # The store is written to a .new file that then replaces it: that
        # one may be seen for a moment.
        names = [n for n in os.listdir(self.registry)
                 if 'CURRENT_USER' in n and not n.endswith('.lock') and not n.endswith('.new')]
        if not names:
            return None  # the first write is still under its .new name
        self.assertEqual(len(names), 1, os.listdir(self.registry))
        return os.path.join(self.registry, names[0])

    def geometry_values(self, number):
        """The X, Y, W and H values of the port's key, as stored."""
        store = self.store_file() if os.listdir(self.registry) else None
        if store is None:
            return None
        with open(store, encoding='latin-1') as f:
            text = f.read()
        # One value per line: "key\\name"="text".
        key = 'SOFTWARE\\Brevant\\Pondra\\Tavrel\\COM%d\\' % number
        values = {}
        for line in text.splitlines():
            if line.startswith('"' + key) and '"="' in line:
                name, value = line[len(key) + 1:].split('"="', 1)
                values[name] = value.rstrip('"')
        return values if len(values) == 4 else None


if __name__ == '__main__':
    e2e.main()
