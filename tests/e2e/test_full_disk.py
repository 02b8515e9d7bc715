#!/usr/bin/env python3
"""The data folder on a small file system that fills up: a CSV file, a
binary file and a screenshot that cannot be written to the end are reported
" - save failed: " with the system's reason, never " - complete"; the log
and the save file each say once that they cannot be written; the program
goes on receiving, showing and answering. Linux only (the data folder is a
tmpfs of 256 KiB mounted for the test, which needs root)."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the tree
import tavrel_e2e as e2e  # noqa: E402
from test_transfers import ESC, binary, csv, fill, payload, screenshot, state_get_reply  # noqa: E402

NO_SPACE = os.strerror(28)  # ENOSPC


@e2e.native_only
class FullDisk(e2e.TavrelTestCase):

    def setUp(self):
        super().setUp()
        self.mounted = None
        if os.geteuid() != 0:
            self.skipTest('mounting a small file system for the data folder needs root')
        folder = os.path.join(self.cwd, 'Tavrel')
        os.makedirs(folder)
        done = subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=256k,mode=0777', 'tavrel-full', folder],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            self.skipTest('cannot mount a tmpfs here: ' + done.stdout.decode(errors='replace').strip())
        self.mounted = folder

    def tearDown(self):
        for run in self.runs:
            run.kill()
        if self.mounted:
            subprocess.run(['umount', '-l', self.mounted])
        super().tearDown()

    def test_full_disk(self):
        run = self.start()
        log = 'Tavrel' + e2e.SEP + run.log_name()
        # The text of each transfer is larger than the whole file system.
        big = b''.join(b'%05d;' % i for i in range(60000))  # 360,000 bytes
        run.port.send(csv(b'full', big) + b'after csv\r\n')
        screen = run.wait_screen('after csv')
        self.assertIn('>>> Saving: Tavrel%sfull_000.csv(360000)' % e2e.SEP, screen)
        self.assertIn(' - save failed: ' + NO_SPACE, screen)
        self.assertNotIn(' - complete', screen)
        # What reached the disk is the start of the text.
        kept = run.read_data('full_000.csv')
        self.assertGreater(len(kept), 0)
        self.assertEqual(kept, big[:len(kept)])

        run.port.send(b'\x0c' + binary(b'full.bin', big[:100000]) + b'after bin\r\n')
        screen = run.wait_screen('after bin')
        self.assertIn(' - save failed: ' + NO_SPACE, screen)
        self.assertNotIn(' - complete', screen)

        run.port.send(b'\x0c' + screenshot(payload(200, 200, fill(200, 200))) + b'after shot\r\n')
        screen = run.wait_screen('after shot')
        self.assertIn(' - save failed: ' + NO_SPACE, screen)
        self.assertNotIn(' - complete', screen)

        run.port.send(ESC + b'$"still here"P' + ESC + b'$G')
        run.port.expect(state_get_reply(b'still here'))
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

    def test_log_and_save_file_say_it_once(self):
        run = self.start()
        run.resize_window(1180, 900)
        log = 'Tavrel' + e2e.SEP + run.log_name()
        save = 'Tavrel' + e2e.SEP + 'kept_000.log'
        # Another file takes all the room there is.
        with open(run.data_path('filler'), 'wb') as f:
            try:
                f.write(b'\0' * 400000)
            except OSError:
                pass
        # The program writes its files out when the line goes quiet: both
        # fail then, and say so.
        run.port.send(b'#LOGON kept\r\nfirst line\r\n')
        screen = run.wait_screen(re.compile('Cannot write file.*Cannot write file', re.S))
        self.assertIn('Cannot write file (%s): %s' % (NO_SPACE, log), screen)
        self.assertIn('Cannot write file (%s): %s' % (NO_SPACE, save), screen)
        # Never again, however often the files are written out: rounds of
        # lines with the line quiet in between, all on one screen. The lines
        # are still shown and the controller answered.
        for round in range(3):
            lines = b''.join(b'line %d %02d ' % (round, i) + b'.' * 88 + b'\r\n' for i in range(10))
            run.port.send(lines + b'round %d\r\n' % round)
            run.wait_screen('round %d' % round, timeout=30)
        run.port.send(ESC + b'$"still here"P' + ESC + b'$G')
        run.port.expect(state_get_reply(b'still here'))
        run.port.send(b'#LOGOFF\r\nend\r\n')
        screen = run.wait_screen('end')
        self.assertIn('Close save file ' + save, screen)
        self.assertIn('line 0 00', screen)
        self.assertEqual(screen.count('Cannot write file'), 2, screen)
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)


if __name__ == '__main__':
    e2e.main()
