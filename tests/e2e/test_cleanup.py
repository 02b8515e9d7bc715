#!/usr/bin/env python3
"""The monthly clean-up of old log files, on fixed dates: the program runs
with Debian's libfaketime (its clock starts at the given moment and runs
on; its threads wait as usual on the true monotonic clock), with
log files of this port and others already in the data folder."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

OTHERS = ['COM4 2025-01-15 000.log', 'COM33 2025-01-15 000.log', 'notes 2025-01-01.log', 'COM3 notes.txt']


@e2e.native_only
@unittest.skipUnless(os.path.exists(e2e.FAKETIME_LIBRARY), 'faketime is not installed')
class CleanUp(e2e.TavrelTestCase):

    def start_on(self, moment, present):
        """Starts the program on COM3 at moment with these files in the
        data folder; returns the run and its screen lines."""
        folder = os.path.join(self.cwd, 'Tavrel')
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name in present + OTHERS:
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(b'old')
        port = self.new_port()
        run = self.start(port=port, args=['3'], env={'PONDRACOM3': port.path},
                         faketime=moment)
        return run, run.screen_lines()

    def test_clean_up_on_fixed_dates(self):
        files = ['COM3 2025-12-30 000.log', 'COM3 2026-01-15 000.log', 'COM3 2026-01-15 001.log',
                 'COM3 2026-02-10 000.log', 'COM3 2026-03-01 000.log']
        # (moment, files present, files deleted in the order announced, new log)
        cases = [
            ('2026-03-22 12:00:00', files, ['COM3 2025-12-30 000.log', 'COM3 2026-01-15 000.log',
                                            'COM3 2026-01-15 001.log'], 'COM3 2026-03-22 000.log'),
            ('2026-03-21 23:59:00', files, [], 'COM3 2026-03-21 000.log'),
            ('2026-05-10 08:00:00', files, [], 'COM3 2026-05-10 000.log'),
            ('2026-01-25 08:00:00', ['COM3 2025-11-30 000.log', 'COM3 2025-12-30 000.log',
                                     'COM3 2026-01-02 000.log'], [], 'COM3 2026-01-25 000.log'),
            ('2026-02-25 08:00:00', ['COM3 2025-11-30 000.log', 'COM3 2025-12-30 000.log',
                                     'COM3 2026-01-02 000.log'],
             ['COM3 2025-11-30 000.log', 'COM3 2025-12-30 000.log'], 'COM3 2026-02-25 000.log'),
            ('2026-12-31 23:00:00', ['COM3 2026-01-31 000.log', 'COM3 2026-10-31 000.log',
                                     'COM3 2026-11-30 000.log', 'COM3 2026-12-01 000.log'],
             ['COM3 2026-01-31 000.log', 'COM3 2026-10-31 000.log'], 'COM3 2026-12-31 000.log'),
        ]
        for moment, present, deleted, log_name in cases:
            with self.subTest(moment=moment):
                run, lines = self.start_on(moment, present)
                announced = [line[len('Deleting old log file: Tavrel/'):] for line in lines
                             if line.startswith('Deleting old log file: ')]
                self.assertEqual(sorted(announced), sorted(deleted))
                self.assertEqual(sorted(run.data_files()),
                                 sorted([f for f in present if f not in deleted] + OTHERS + [log_name]))
                self.assertTrue(lines[lines.index('Tavrel 6.11r02 COM3 115200') + len(deleted) + 2]
                                .endswith('/Tavrel/' + log_name))
                run.port.send(b'dated\r\n')
                run.wait_screen('dated')
                run.signal()
                self.assertEqual(run.wait_exit(), 1)
                self.assertEqual(run.read_data(log_name), b'dated\r\n')

    def test_second_start_on_the_same_day(self):
        run, _ = self.start_on('2026-05-10 08:00:00', [])
        run.signal()
        run.wait_exit()
        port = self.new_port()
        run = self.start(port=port, args=['COM3'], env={'PONDRACOM3': port.path},
                         faketime='2026-05-10 09:00:00')
        self.assertTrue(run.screen_lines()[3].endswith('/Tavrel/COM3 2026-05-10 001.log'))
        run.signal()
        run.wait_exit()
        self.assertEqual(sorted(f for f in run.data_files() if f.startswith('COM3 2026')),
                         ['COM3 2026-05-10 000.log', 'COM3 2026-05-10 001.log'])


if __name__ == '__main__':
    e2e.main()
