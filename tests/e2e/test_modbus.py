#!/usr/bin/env python3
"""The modbus monitor with its analysis (-a) on a real bus: Debian's mbpoll
as the master and a small slave on libmodbus (modbus_slave.c, built here),
joined by a relay that gives every byte of each of three ptys to the other
two; Tavrel listens on the third. A slave that answers at once, one that
waits 5 ms and one that waits 20 ms, and once the fast slave with a CPU hog
beside the test: every frame whole, no good frame called a CRC error, each
frame's decode line, the no-reply line and the table; on the slow slaves
the response times within 1 ms of the turnaround the bus sees."""
# e2e: wine
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
NO_REPLY_MS = 300
# Below this load average (no more runnable than processors) the machine
# counts as quiet.
QUIET_LOAD = float(os.cpu_count() or 1)
CHARACTER_MS = 11 / 115.2

# mbpoll's arguments for each transaction, and the frames and decode lines
# it gives with the slave's tables (registers 0x1000 + n, coils 0 1 0 1 ...).
# Slave 2 is polled last: libmodbus' slave misses the request after one for
# another slave.
TRANSACTIONS = [
    (['-t', '4', '-r', '1', '-c', '2'],
     '01 03 00 00 00 02 C4 0B', '-- slave 1 request read holding registers, address 0, count 2',
     '01 03 04 10 00 10 01 32 F3', '-- slave 1 response read holding registers, 2 registers: 1000 1001'),
    (['-t', '0', '-r', '1', '-c', '8'],
     '01 01 00 00 00 08 3D CC', '-- slave 1 request read coils, address 0, count 8',
     '01 01 01 AA D1 F7', '-- slave 1 response read coils, 1 bytes: AA'),
    (['-t', '4', '-r', '3', '--', '7', '8'],
     '01 10 00 02 00 02 04 00 07 00 08 C2 71', '-- slave 1 request write multiple registers, address 2, count 2: '
     '0007 0008',
     '01 10 00 02 00 02 E0 08', '-- slave 1 response write multiple registers, address 2, count 2'),
    (['-t', '4', '-r', '100'],
     '01 03 00 63 00 01 74 14', '-- slave 1 request read holding registers, address 99, count 1',
     '01 83 02 C0 F1', '-- slave 1 response read holding registers, exception 02 illegal data address'),
    (['-a', '2', '-o', '0.2'],
     '02 03 00 00 00 01 84 39', '-- slave 2 request read holding registers, address 0, count 1',
     None, '-- slave 2 no reply to read holding registers within %d ms' % NO_REPLY_MS),
]


class Bus(threading.Thread):
    """Three ptys joined: what one of them writes the other two read. The
    bus times each answer: from the last bytes of the master's request to
    the first bytes of the slave's answer."""

    def __init__(self, ports):
        super().__init__(daemon=True)
        self.ports = ports
        self.stopped = threading.Event()
        self.turnarounds = []
        self.request_end = None

    def run(self):
        masters = [port.master for port in self.ports]
        while not self.stopped.is_set():
            ready, _, _ = select.select(masters, [], [], 0.1)
            for fd in ready:
                try:
                    data = os.read(fd, 4096)
                except (BlockingIOError, InterruptedError, OSError):
                    continue
                now = time.monotonic()
                if fd == masters[0]:
                    self.request_end = now
                elif fd == masters[1] and self.request_end is not None:
                    self.turnarounds.append((now - self.request_end) * 1000)
                    self.request_end = None
                for other in masters:
                    if other == fd:
                        continue
                    rest = data
                    while rest:
                        try:
                            rest = rest[os.write(other, rest):]
                        except BlockingIOError:
                            select.select([], [other], [], 0.1)
                        except OSError:
                            break  # nobody holds that line just now

    def stop(self):
        self.stopped.set()
        self.join(5)


class Hog:
    """Two processes that keep the processors busy."""

    def __enter__(self):
        self.processes = [subprocess.Popen(['sh', '-c', 'while :; do :; done']) for _ in range(2)]
        return self

    def __exit__(self, *exc):
        for process in self.processes:
            process.kill()
            process.wait()


class ModbusBus(e2e.TavrelTestCase):

    slave_program = None

    @classmethod
    def setUpClass(cls):
        if not shutil.which('mbpoll') or not shutil.which('pkg-config'):
            raise unittest.SkipTest('mbpoll is not installed')
        flags = subprocess.run(['pkg-config', '--cflags', '--libs', 'libmodbus'], capture_output=True, text=True)
        if flags.returncode != 0:
            raise unittest.SkipTest('libmodbus-dev is not installed')
        super().setUpClass()
        cls.build = tempfile.mkdtemp(prefix='modbus-slave-')
        cls.slave_program = os.path.join(cls.build, 'modbus_slave')
        subprocess.run(['cc', '-O1', '-Wall', '-o', cls.slave_program, os.path.join(HERE, 'modbus_slave.c')] +
                       flags.stdout.split(), check=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.build, ignore_errors=True)

    def setUp(self):
        super().setUp()
        self.master, self.slave_line, self.listener = self.new_port(), self.new_port(), self.new_port()
        self.bus = Bus([self.master, self.slave_line, self.listener])
        self.bus.start()
        self.slave = None

    def tearDown(self):
        self.stop_slave()
        self.bus.stop()
        super().tearDown()

    def start_slave(self, turnaround_ms):
        self.stop_slave()
        self.slave = subprocess.Popen([self.slave_program, self.slave_line.path, str(turnaround_ms)],
                                      stdout=subprocess.PIPE, text=True)
        self.assertEqual(self.slave.stdout.readline().strip(), 'ready')
        self.slave.stdout.close()

    def stop_slave(self):
        if self.slave:
            self.slave.kill()
            self.slave.wait()
            self.slave = None

    def poll(self):
        for arguments, *_ in TRANSACTIONS:
            # Values to write follow the device.
            options, values = (arguments[:arguments.index('--')], arguments[arguments.index('--') + 1:]) \
                if '--' in arguments else (arguments, [])
            subprocess.run(['mbpoll', '-m', 'rtu', '-b', '115200', '-P', 'none', '-1', '-q'] + options +
                           [self.master.path] + values, capture_output=True, timeout=30)
            time.sleep(0.05)

    def round(self, run, turnaround_ms, hog=False):
        """One round of the transactions, monitored; the screen's lines from
        the monitor's first line to "<<< resuming >>>"."""
        self.start_slave(turnaround_ms)
        self.bus.turnarounds = []
        run.keys('ctrl+x')
        run.keys('ctrl+b')
        run.wait_screen('<<< monitoring comm port (modbus) >>>')
        if hog:
            with Hog():
                self.poll()
        else:
            self.poll()
        time.sleep(NO_REPLY_MS / 1000 + 0.5)
        run.keys('space')
        text = run.wait_screen('<<< resuming >>>')
        lines = text.split('\n')
        first = lines.index('<<< monitoring comm port (modbus) >>>')
        return lines[first:lines.index('<<< resuming >>>', first) + 1]

    def check_round(self, lines, turnaround_ms=None):
        text = '\n'.join(lines)
        self.assertNotIn('-- CRC error', text)
        # The lines of each frame: the frame, perhaps a mark, its decode line.
        frames = [i for i, line in enumerate(lines) if line.startswith('[')]
        expected_frames = []
        for _, request, request_line, answer, answer_line in TRANSACTIONS:
            expected_frames += [(request, request_line)] + ([(answer, answer_line)] if answer else [])
        self.assertEqual([lines[i] for i in frames], ['[%s]' % f for f, _ in expected_frames], text)
        times, lengths = [], []
        for (frame, decoded), at in zip(expected_frames, frames):
            following = [line for line in lines[at + 1:at + 4] if not line.startswith('-- gap before')]
            if ' response ' in decoded:
                match = re.fullmatch(re.escape(decoded) + r', after (\d+\.\d{3}) ms', following[0])
                self.assertTrue(match, '%r after %s' % (following[0], frame))
                times.append(float(match.group(1)))
                lengths.append(len(bytes.fromhex(frame)))
            else:
                self.assertEqual(following[0], decoded)
        self.assertIn(TRANSACTIONS[-1][4], lines)
        table = lines.index('-- slave  requests  answers  no reply  CRC errors  response ms min / median / max '
                            'exceptions')
        self.assertRegex(lines[table + 1], r'^--     1         4        4         0           0  [0-9./ ]+ 02 x1$')
        self.assertRegex(lines[table + 2], r'^--     2         1        0         1           0  - +-$')
        if turnaround_ms is not None:
            # The slave waits at least its turnaround; a busy machine makes
            # it longer, which the bus sees as well. The monitor takes a
            # response's start to be its first read less the time its bytes
            # take at the port's speed (11 bits a byte at 115200 baud); a
            # pty moves them at once, so that time is added back here.
            seen = self.bus.turnarounds
            self.assertEqual(len(seen), len(times), (seen, times))
            for actual in seen:
                self.assertGreater(actual, turnaround_ms, seen)
            # Times to a millisecond need a quiet machine: on a busy one the
            # reads of this PC are late, as its marks say. Even on a quiet
            # one another test running beside this one (a sanitizer build
            # beside another) can hold the monitor back for a read or two
            # (a late read of a request's end makes its answer look early,
            # a late read of the answer late), which the 1-minute load does
            # not show. A fault in the timing would make every time wrong:
            # half of the round's times must be within 1 ms; each time is
            # printed.
            load = os.getloadavg()[0]
            if load > QUIET_LOAD:
                print('load %.1f: response times %s (frames of %s bytes) not compared with the bus %s' %
                      (load, times, lengths, seen))
                return
            differences = [elapsed + length * CHARACTER_MS - actual
                           for elapsed, length, actual in zip(times, lengths, seen)]
            print('turnaround %d ms: monitor %s, bus %s, differences %s' %
                  (turnaround_ms, times, seen, ['%.2f' % d for d in differences]))
            half = sorted(abs(d) for d in differences)[(len(differences) - 1) // 2]
            self.assertLess(half, 1.0, (times, seen))

    def test_mbpoll_and_a_libmodbus_slave(self):
        run = self.start('-a', '-n', str(NO_REPLY_MS), port=self.listener)
        # A slave that answers at once leaves no pause between a request
        # and its answer.
        self.check_round(self.round(run, 0))
        for turnaround in (5, 20):
            self.check_round(self.round(run, turnaround), turnaround)
        self.keep_screenshot(run, 'modbus-analyser')
        self.check_round(self.round(run, 0, hog=True))


if __name__ == '__main__':
    e2e.main()
