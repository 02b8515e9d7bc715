#!/usr/bin/env python3
"""The end of the program while the controller floods the line: Ctrl+Break,
the Pause key, Alt+F4 and the window's close button, each pressed at a
random moment while the line carries lines as fast as the program takes
them, many times over. Every run ends with exit status 1, and the log and
the open save file are whole: each a prefix of what was sent, no line
doubled, torn or lost in between (the program closes its files once, on
the thread that writes them)."""
# e2e: wine
import os
import random
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

# Runs per way of ending: natively and in the address-sanitizer build 20
# each (about 140 s and 170 s for all four ways). Under wine a start takes
# seconds, and the thread-sanitizer build (TSAN_OPTIONS set by the test
# command) is there for its reports, not for the count: fewer.
# TAVREL_EXIT_RACE_RUNS sets another number, for a longer hunt.
RUNS = int(os.environ.get('TAVREL_EXIT_RACE_RUNS', '0')) or (
    3 if e2e.WINE else 5 if os.environ.get('TSAN_OPTIONS') else 20)


class Flood(threading.Thread):
    """Writes numbered lines into the line as fast as it takes them, and
    records exactly the bytes it could write."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.port = port
        self.sent = bytearray()
        self.stop = threading.Event()

    def run(self):
        number = 0
        pending = b''
        while not self.stop.is_set():
            if not pending:
                pending = b'flood line %07d 0123456789 abcdefghij 12.345 kg\r\n' % number
                number += 1
            try:
                written = os.write(self.port.master, pending)
            except BlockingIOError:
                time.sleep(0.001)
                continue
            except OSError:
                return  # the program has gone and the line with it
            self.sent += pending[:written]
            pending = pending[written:]


def parting(got, sent):
    """Where got stops being a prefix of sent, or None."""
    if sent.startswith(got):
        return None
    return next(i for i in range(min(len(got), len(sent)) + 1) if i == len(got) or i == len(sent) or got[i] != sent[i])


def check_prefix(case, what, got, sent, more=lambda: ''):
    """got is a prefix of sent; on failure, say where they part."""
    at = parting(got, sent)
    if at is None:
        return
    case.fail('%s is not a prefix of what was sent: they part at byte %d of %d (sent %d);\n'
              'got  %r\nsent %r%s' % (what, at, len(got), len(sent), bytes(got[max(at - 60, 0):at + 60]),
                                      bytes(sent[max(at - 60, 0):at + 60]), more()))


def recorded(run, sent):
    """What the run's recording saw: whether the bytes it received part from
    what was sent as well (the line lost them) or not (the log lost them),
    and its events."""
    try:
        packets = e2e.tshark_packets(run.data_path(run.log_name()[:-4] + '.pcapng'))
    except (e2e.E2EError, OSError) as error:
        return '\nthe recording could not be read: %s' % error
    received = b''.join(p[1] for p in packets if p[0] == 1)
    return '\nthe recording received %d bytes, parting from what was sent at %s; its events: %s' % (
        len(received), parting(received, sent), [p[2] for p in packets if p[0] == 0])


def saved_copy(run, lines):
    """What the save file, the receive loop's second copy of the lines
    through a file handle of its own, holds: whole where the log breaks
    (the log's file lost the bytes) or broken too (the loop never took
    them)."""
    try:
        saved = run.read_data('race_000.log')
    except OSError as error:
        return '\nthe save file could not be read: %s' % error
    return '\nthe save file holds %d bytes, parting from the lines sent at %s' % (len(saved), parting(saved, lines))


class ExitRace(e2e.TavrelTestCase):

    def flood_and_end(self, end, seed):
        rng = random.Random(seed)
        # Recorded too: the capture file is one more file to close once, and
        # where the log breaks it tells whether the line or the program lost
        # it (and the save file whether the loop or the log's file did).
        run = self.start('-R')
        opening = b'#LOGON race\r\n'
        run.port.send(opening)
        run.wait_screen('Open save file')
        flood = Flood(run.port)
        flood.start()
        # Some runs end at once, some after the files have been written in
        # blocks of their 32 KiB buffers.
        time.sleep(rng.uniform(0.0, 0.6))
        try:
            end(run)
            status = run.wait_exit()
        finally:
            flood.stop.set()
            flood.join(5)
            run.kill()
        lines = bytes(flood.sent)
        sent = opening + lines
        self.assertEqual(status, 1, run.program_output())
        log = run.log()
        check_prefix(self, 'the log', log, sent, lambda: recorded(run, sent) + saved_copy(run, lines))
        self.assertGreaterEqual(len(log), len(opening))
        saved = run.read_data('race_000.log')
        check_prefix(self, 'the save file', saved, lines)
        # The save file holds whole lines only, those whose CR the log holds.
        self.assertTrue(saved == b'' or saved.endswith(b'\r\n'))
        self.assertLessEqual(len(saved), len(log) - len(opening) + 1)

    def clear_data(self):
        folder = os.path.join(self.cwd, 'Tavrel')
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))

    def each_run(self, end, seed):
        for i in range(RUNS):
            with self.subTest(run=i):
                try:
                    self.flood_and_end(end, seed * 100 + i)
                finally:
                    self.clear_data()

    def test_ctrl_break(self):
        self.each_run(lambda run: run.keys('ctrl+Break', delay=0), 1)

    @e2e.native_only  # the Windows window closes on Ctrl+Break, not on Pause alone
    def test_pause_key(self):
        self.each_run(lambda run: run.keys('Pause', delay=0), 2)

    def test_alt_f4(self):
        self.each_run(lambda run: run.keys('alt+F4', delay=0), 3)

    def test_close_button(self):
        self.each_run(lambda run: run.close_window(), 4)


if __name__ == '__main__':
    e2e.main()
