#!/usr/bin/env python3
"""Hostile payloads on the serial line: a binary file of 20 MB, a
screenshot of absurd size and 10 MB of noise. The program keeps running,
answers a state-data get afterwards, writes nothing outside its data folder,
and its log holds what the receive loop took. Native only (the payloads
take long under wine)."""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the tree
import tavrel_e2e as e2e  # noqa: E402
from test_transfers import ESC, binary, payload, screenshot, state_get_reply  # noqa: E402


class HostileTransfers(e2e.TavrelTestCase):

    def outside_files(self):
        """Every file below the test's folder other than the data folder,
        the registry store and the program's captured output."""
        found = []
        for folder, _, files in os.walk(self.work):
            parts = os.path.relpath(folder, self.work).split(os.sep)
            if parts[:2] == ['run', 'Tavrel'] or parts[0] == 'registry':
                continue
            found += [os.path.join(*parts, f) for f in files if f != 'program-output.txt']
        return found

    def test_hostile_payloads(self):
        run = self.start()
        huge = bytes(random.Random(1).getrandbits(8) for _ in range(64 * 1024)) * 320  # 20 MiB
        absurd = payload(65535, 65535, [(0xFFFF, 255)] * 4)
        run.port.send(binary(b'huge.bin', huge) + b'after huge\r\n', chunk=1 << 20)
        screen = run.wait_screen('after huge', timeout=120)
        self.assertIn(' - file too big, not saved (more than 16777216 bytes)', screen)
        self.assertNotIn('huge.bin', run.data_files())
        run.port.send(screenshot(absurd) + b'after absurd\r\n')
        screen = run.wait_screen('after absurd')
        self.assertIn(' - screenshot is too big', screen)
        run.wait_log(b'after absurd\r\n')
        self.assertEqual(run.log(), ESC + b'after huge\r\n' + ESC + b'\n>\r\nafter absurd\r\n')

        # Noise: whatever it starts, the handlers end on what follows (zeros
        # end names and blocks, CR ends lines, ESC ends CSV text).
        noise = random.Random(2).randbytes(10 * 1024 * 1024)
        resync = b'\x00' * 600 + b'\r\n' + ESC + b'Z' + b'\x00' * 600 + b'\r\n'
        run.port.send(noise, chunk=1 << 20)
        run.port.send(resync + ESC + b'$"alive"P' + ESC + b'$G' + b'\r\nafter noise\r\n')
        run.port.expect(state_get_reply(b'alive'), timeout=120)
        run.wait_screen('after noise', timeout=30)
        self.assertTrue(run.running())
        self.assertEqual(self.outside_files(), [])
        for name in run.data_files():
            self.assertTrue(os.path.isfile(run.data_path(name)), name)
        run.wait_log(b'after noise\r\n')
        log = run.log()
        self.assertTrue(log.endswith(ESC + ESC + b'\r\nafter noise\r\n'), log[-40:])
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)


if __name__ == '__main__':
    e2e.main()
