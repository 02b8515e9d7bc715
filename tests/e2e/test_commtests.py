#!/usr/bin/env python3
"""The comm-port tools as an engineer uses them, with the test playing the
far end of the line: the echo test (Ctrl+Q) against a correct echo server,
one that corrupts a byte and one that drops bytes; the prompts' ranges; the
echo server (Ctrl+R) answering an echo-test client; the speed test (Ctrl+W)
fed at a known rate; the modbus monitor (Ctrl+B). A subset runs under wine
with Tavrel.exe."""
# e2e: wine
import os
import re
import select
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from modbus_rtu import modbus_crc  # noqa: E402

PACKET_PROMPT = 'Enter test packet size (1-1000): '
DELAY_PROMPT = 'Enter delay between test packets (1ms-1000ms): '
GAP_PROMPT = 'Enter delay (gap) between test packets (20ms-1000ms): '


def echo_packet(test, size):
    """Header and data of test number `test` of an echo test."""
    length = test % size + 1
    return bytes([length >> 8, length & 0xFF]) + bytes((test + i) & 0xFF for i in range(length))


def hex_pairs(data):
    return ' '.join('%02X' % b for b in data)


class LineReader:
    """Exact reads from the master side of the line, for a peer thread."""

    def __init__(self, port):
        self.port = port
        self.pending = b''

    def read(self, count, timeout):
        limit = time.monotonic() + timeout
        while len(self.pending) < count:
            left = limit - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.port.master], [], [], min(left, 0.2))
            if ready:
                try:
                    self.pending += os.read(self.port.master, 65536)
                except (BlockingIOError, InterruptedError):
                    pass
        data, self.pending = self.pending[:count], self.pending[count:]
        return data


class EchoPeer(threading.Thread):
    """An echo server at the far end for the program's echo test. It checks
    every packet's format, can corrupt or shorten one echo, and sets
    `reached` once it has echoed `signal_after` packets."""

    def __init__(self, port, size, corrupt_at=None, drop_at=None, signal_after=None):
        super().__init__(daemon=True)
        self.line = LineReader(port)
        self.port = port
        self.size = size
        self.corrupt_at = corrupt_at
        self.drop_at = drop_at
        self.signal_after = signal_after
        self.reached = threading.Event()
        self.stop = threading.Event()
        self.echoed = 0
        self.problems = []

    def run(self):
        test = 0
        while not self.stop.is_set():
            header = self.line.read(2, 0.3)
            if len(header) < 2:
                continue
            test += 1
            length = header[0] << 8 | header[1]
            data = self.line.read(length, 3)
            if header + data != echo_packet(test, self.size):
                self.problems.append('packet %d: %s' % (test, hex_pairs(header + data)))
            if test == self.corrupt_at:
                data = data[:3] + b'\x5a' + data[4:]
            if test == self.drop_at:
                data = data[:-2]
            self.port.send(header + data)
            self.echoed = test
            if test == self.signal_after:
                self.reached.set()
            if test == self.drop_at:
                self.reached.set()
                return


class SteadySender(threading.Thread):
    """Sends `rate` bytes a second in 10 ms steps, on a schedule that
    catches up after a late step, until stopped."""

    def __init__(self, port, rate):
        super().__init__(daemon=True)
        self.port = port
        self.rate = rate
        self.stop = threading.Event()

    def run(self):
        start = time.monotonic()
        sent = 0
        while not self.stop.is_set():
            due = int((time.monotonic() - start) * self.rate)
            if due > sent:
                self.port.send(b'\x55' * (due - sent))
                sent = due
            time.sleep(0.01)


class CommTests(e2e.TavrelTestCase):

    def started(self):
        run = self.start(by_number=True)
        run.wait_screen('Log file')
        return run

    def answer(self, run, prompt, text):
        """Waits until the prompt is the screen's last line, then types the
        answer and Enter."""
        def asking():
            lines = [line for line in run.screen_lines() if line]
            return lines and lines[-1] == prompt.rstrip()
        e2e.wait_for(asking, 20, 0.2, 'the prompt ' + prompt)
        if text:
            run.type(text)
        run.keys('Return')

    def setUp(self):
        super().setUp()
        self.peers = []

    def tearDown(self):
        # The peers go before their line does.
        for peer in self.peers:
            peer.stop.set()
            peer.join(5)
        super().tearDown()

    def peer(self, peer):
        self.peers.append(peer)
        peer.start()
        return peer

    # ------------------------------------------------------------ echo test

    def test_echo_test_against_a_correct_echo(self):
        run = self.started()
        peer = self.peer(EchoPeer(run.port, 50, signal_after=104))
        run.keys('ctrl+q')
        self.answer(run, PACKET_PROMPT, '50')
        self.answer(run, DELAY_PROMPT, '5')
        self.assertTrue(peer.reached.wait(60), 'echoed %d packets' % peer.echoed)
        run.keys('space')
        lines = run.wait_screen('<<< resuming >>>').split('\n')
        peer.stop.set()
        self.assertEqual(peer.problems, [])
        self.assertGreaterEqual(peer.echoed, 104)
        self.assertIn('100 tests completed', lines)
        # Test 100 sends 100 % 50 + 1 bytes.
        at = lines.index('100 tests completed')
        self.assertEqual(lines[at - 2:at], ['<1>', '[1]'])
        resumed = lines.index('<<< resuming >>>')
        self.assertEqual([line for line in lines[at + 1:resumed] if not re.fullmatch(r'<\d+>|\[\d+\]', line)],
                         [''])
        self.assertFalse(any('did not match' in line or 'error' in line for line in lines))
        # The stopping key was taken by the test: it never reaches the line.
        run.port.read(0.2)
        time.sleep(1.5)
        self.assertNotIn(b' ', run.port.read(0.5))
        self.keep_screenshot(run, 'echo-test')

    def test_echo_test_reports_a_corrupted_byte_and_goes_on(self):
        run = self.started()
        peer = self.peer(EchoPeer(run.port, 10, corrupt_at=5, signal_after=8))
        run.keys('ctrl+q')
        self.answer(run, PACKET_PROMPT, '10')
        self.answer(run, DELAY_PROMPT, '20')
        self.assertTrue(peer.reached.wait(30))
        run.keys('space')
        lines = run.wait_screen('<<< resuming >>>').split('\n')
        # Test 5 sends 05 06 07 08 09 0A; the peer changed the fourth.
        at = lines.index('<<< data echo did not match >>> at 3 got 5A expected 08')
        self.assertEqual(lines[at - 2:at + 3], ['<6>', '[6]', lines[at], '<7>', '[7]'])
        self.assertEqual(peer.problems, [])

    @e2e.native_only
    def test_echo_test_stops_on_a_short_echo(self):
        run = self.started()
        peer = self.peer(EchoPeer(run.port, 10, drop_at=7))
        run.keys('ctrl+q')
        self.answer(run, PACKET_PROMPT, '10')
        self.answer(run, DELAY_PROMPT, '20')
        self.assertTrue(peer.reached.wait(30))
        lines = run.wait_screen('<<< resuming >>>').split('\n')
        at = lines.index('<<< error: transmitted 8 bytes, received 6 bytes >>>')
        self.assertEqual(lines[at - 2:at + 4], ['<8>', '[6]', lines[at], '<07 08 09 0A 0B 0C 0D 0E>',
                                                '[07 08 09 0A 0B 0C]', '<<< resuming >>>'])
        # The test sends nothing more, and the program goes back to the line.
        time.sleep(1.5)
        run.port.read(0.3)
        run.port.send(b'back to the controller\r\n')
        run.wait_screen('back to the controller')

    @e2e.native_only
    def test_prompts_ask_again_until_the_number_is_in_range(self):
        run = self.started()
        run.keys('ctrl+q')
        for typed in ('0', '1001', 'x', '1'):
            self.answer(run, PACKET_PROMPT, typed)
        self.answer(run, DELAY_PROMPT, '1000')
        lines = run.wait_screen('<<< press any key to stop >>>').split('\n')
        start = lines.index('<<< testing comm port echo >>>')
        # A letter reads as 0, and so does the Enter after it.
        self.assertEqual([line for line in lines[start + 1:] if line][:7],
                         [PACKET_PROMPT + '0', PACKET_PROMPT + '1001', PACKET_PROMPT + 'x', PACKET_PROMPT.rstrip(),
                          PACKET_PROMPT + '1', DELAY_PROMPT + '1000', '<<< press any key to stop >>>'])
        # Packet size 1, one a second: 00 01 01 goes out.
        self.assertEqual(run.port.expect(b'\x00\x01\x01', timeout=5), b'\x00\x01\x01')
        run.keys('space')
        run.wait_screen('<<< resuming >>>')

        run.keys('ctrl+r')
        self.answer(run, GAP_PROMPT, '19')
        self.answer(run, GAP_PROMPT, '20')
        lines = run.wait_screen('<<< running comm port echo server >>>').split('\n')
        start = len(lines) - 1 - lines[::-1].index('<<< running comm port echo server >>>')
        self.assertEqual([line for line in lines[start + 1:] if line][:3],
                         [GAP_PROMPT + '19', GAP_PROMPT + '20', '<<< press any key to stop >>>'])
        run.keys('space')
        run.wait_screen(re.compile(r'<<< running comm port echo server >>>(.|\n)*<<< resuming >>>'))

    # ---------------------------------------------------------- echo server

    def test_echo_server_echoes_packets_and_leaves_its_key(self):
        run = self.started()
        run.keys('ctrl+r')
        self.answer(run, GAP_PROMPT, '20')
        run.wait_screen('<<< press any key to stop >>>')
        packets = [echo_packet(test, 300) for test in (1, 2, 50, 299)]
        packets.append(b'\x00\x0a' + bytes([0x00, 0x11, 0x13, 0x0d, 0x0a, 0x1b, 0x7f, 0x80, 0xfe, 0xff]))
        for packet in packets:
            run.port.send(packet)
            self.assertEqual(run.port.expect(packet, timeout=5), packet)
            self.assertEqual(run.port.read(0.1), b'', 'nothing but the echo comes back')
        screen = run.wait_screen('[' + hex_pairs(packets[-1]) + ']')
        self.assertIn('[' + hex_pairs(packets[0]) + ']', screen)
        # The stopping key stays queued: as a plain key it goes to the
        # controller once the server has ended.
        run.keys('z')
        run.wait_screen('<<< resuming >>>')
        self.assertEqual(run.port.expect(b'z', timeout=5), b'z')
        run.port.send(b'line is back\r\n')
        run.wait_screen('line is back')
        self.keep_screenshot(run, 'echo-server')

    # ----------------------------------------------------------- speed test

    def test_speed_test_shows_the_rate_it_is_fed(self):
        run = self.started()
        run.keys('ctrl+w')
        run.wait_screen('<<< testing comm port speed >>>')
        sender = self.peer(SteadySender(run.port, 20000))
        time.sleep(5.5)
        run.keys('space')
        sender.stop.set()
        lines = run.wait_screen('<<< resuming >>>').split('\n')
        start = lines.index('<<< testing comm port speed >>>')
        figures = [line for line in lines[start:] if line.endswith(' Kbytes/second')]
        self.assertTrue(all(re.fullmatch(r'\d+\.\d{3} Kbytes/second', line) for line in figures), figures)
        # The first second may have started before the sender: the others
        # carry 20000 bytes each.
        rates = [float(line.split()[0]) for line in figures[1:]]
        self.assertGreaterEqual(len(rates), 3, figures)
        self.assertAlmostEqual(statistics.median(rates), 20.0, delta=0.6)
        self.assertLess(max(abs(rate - 20.0) for rate in rates), 3.0, rates)
        # The stopping key was taken.
        self.assertNotIn(b' ', run.port.read(0.5))

    # ------------------------------------------------------- modbus monitor

    def test_modbus_monitor_checks_each_frame(self):
        run = self.started()
        run.keys('ctrl+b')
        run.wait_screen('<<< monitoring comm port (modbus) >>>')
        request = bytes([0x01, 0x03, 0x00, 0x00, 0x00, 0x01])
        reply = bytes([0x01, 0x03, 0x02, 0x01, 0xF4])
        frames = [
            (request + modbus_crc(request), False),
            (reply + modbus_crc(reply), False),
            (b'\xf1\x22' + reply + modbus_crc(reply), False),     # the first two bytes are not covered
            (b'\xf1\x22' + reply + modbus_crc(b'\xf1\x22' + reply), True),
            (bytes([0x01, 0x03, 0x02, 0x01, 0xF5]) + modbus_crc(reply), True),
            (b'\x7e', True),                                       # a stray byte
        ]
        for frame, _ in frames:
            run.port.send(frame)
            time.sleep(0.1)
        screen = run.wait_screen('[7E]')
        lines = screen.split('\n')
        start = lines.index('<<< monitoring comm port (modbus) >>>')
        expected = ['<<< monitoring comm port (modbus) >>>', '<<< press any key to stop >>>', '']
        for frame, bad in frames:
            expected.append('[' + hex_pairs(frame) + ']')
            if bad:
                expected.append('-- CRC error')
        self.assertEqual(lines[start:start + len(expected)], expected)
        run.keys('space')
        run.wait_screen('<<< resuming >>>')
        self.assertNotIn(b' ', run.port.read(0.5))
        self.keep_screenshot(run, 'modbus-monitor')


if __name__ == '__main__':
    e2e.main()
