#!/usr/bin/env python3
"""A serial port served over the network: Debian's ser2net (version 4, its
YAML written here) serves the test's pty, once with RFC 2217 and once raw,
and the program opens rfc2217://127.0.0.1:PORT or tcp://127.0.0.1:PORT.
The banner, the title and the log's name; the line settings reaching the
server's device (read back from the pty); a save file, a screenshot, a
binary file of every byte value, a CSV file, state data and the echo test;
ser2net stopped and started again. A hostile server played here sends
endless, oversized and malformed negotiation and closes mid-command.
Runs natively and, with Tavrel.exe, under wine (ser2net stays native)."""
# e2e: wine
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import termios
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402
from test_commtests import DELAY_PROMPT, PACKET_PROMPT, EchoPeer  # noqa: E402
from test_transfers import ESC, binary, bitmap, csv, fill, payload, screenshot, state_get_reply  # noqa: E402

SER2NET = shutil.which('ser2net') or '/usr/sbin/ser2net'
WAITING = '<<< Waiting for comm port to be ready >>>'
READY = '<<< Comm port ready >>>'
IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254

# TCP ports of this test file: 42000..42907, apart for each display (each
# build's run of the file has its own); the serial tests take 42950 and up.
PORT_BASE = 42000 + (e2e.DISPLAY_NUMBER * 8) % 900


class Ser2net:
    """ser2net serving one pty on 127.0.0.1:port, rfc2217 or raw."""

    def __init__(self, work, device, port, rfc2217):
        self.config = os.path.join(work, 'ser2net-%d.yaml' % port)
        self.output = os.path.join(work, 'ser2net-%d.txt' % port)
        self.port = port
        accepter = ('telnet(rfc2217),' if rfc2217 else '') + 'tcp,127.0.0.1,%d' % port
        with open(self.config, 'w') as f:
            f.write('%%YAML 1.1\n---\n'
                    'connection: &line\n'
                    '  accepter: %s\n'
                    '  connector: serialdev,%s,115200n82,local\n'
                    '  options:\n'
                    '    kickolduser: true\n' % (accepter, device))
        self.process = None

    def start(self):
        with open(self.output, 'ab') as out:
            self.process = subprocess.Popen([SER2NET, '-n', '-d', '-c', self.config], stdout=out,
                                            stderr=subprocess.STDOUT, start_new_session=True)
        e2e.wait_for(self.listening, 10, 0.05, 'ser2net listening on %d' % self.port)
        return self

    def listening(self):
        with open('/proc/net/tcp') as f:
            return any(line.split()[1].endswith(':%04X' % self.port) and line.split()[3] == '0A'
                       for line in f.readlines()[1:])

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        self.process = None


def line_settings(port):
    """Speed, stop bits, data bits and parity the pty runs with now."""
    attributes = termios.tcgetattr(port.slave)
    cflag = attributes[2]
    return (attributes[5], 2 if cflag & termios.CSTOPB else 1, 8 if cflag & termios.CSIZE == termios.CS8 else 0,
            bool(cflag & termios.PARENB))


class ServedPortCase(e2e.TavrelTestCase):
    """Servers of a test are stopped after it; TCP ports handed out in turn."""

    def setUp(self):
        super().setUp()
        self.servers = []
        self.next_port = PORT_BASE

    def tearDown(self):
        for server in self.servers:
            server.stop()
        super().tearDown()

    def tcp_port(self):
        port = self.next_port
        self.next_port += 1
        return port

    def served(self, rfc2217):
        """A pty served by ser2net; returns the pty, the server and the name."""
        line = self.new_port()
        server = Ser2net(self.work, line.path, self.tcp_port(), rfc2217)
        self.servers.append(server)
        server.start()
        name = '%s://127.0.0.1:%d' % ('rfc2217' if rfc2217 else 'tcp', server.port)
        return line, server, name


class NetworkPort(ServedPortCase):

    def session(self, rfc2217):
        line, server, name = self.served(rfc2217)
        run = self.start(args=['-b', '9600', '-s1', '-r', name], port=line, lock=True)
        file_name = '127.0.0.1_%d' % server.port
        screen = run.wait_screen('Log file')
        self.assertIn('Tavrel 6.11r02 %s 9600' % file_name, screen)
        self.assertNotIn('PONDRALOCKDIR', screen)  # the lock file concerns COM ports only
        self.assertIn('%s 9600 (Ctrl+H for help)' % file_name, run.title())
        self.assertTrue(os.path.basename(run.log_name()).startswith(file_name + ' '), run.log_name())
        if rfc2217:
            # The line settings reached the server's device; the pty has no
            # modem lines, so DTR and RTS stay unanswered, in one line.
            e2e.wait_for(lambda: line_settings(line) == (termios.B9600, 1, 8, False), 10, 0.1,
                         'the pty at 9600 baud, 8 data bits, no parity, 1 stop bit')
            run.wait_screen('%s: no answer to DTR on, RTS on within a second; going on' % name)
        else:
            # Raw: the server's own settings stay.
            self.assertEqual(line_settings(line), (termios.B115200, 2, 8, False))
        return run, line, server, name

    def transfers(self, run, line):
        """Sends a save file, a screenshot, a binary and a CSV file and state
        data, and checks them; returns the stream."""
        card = fill(40, 20)
        every = bytes(range(256)) * 4
        stream = (b'#LOGON run1 x\rsaved line\r#LOGOFF\r' +
                  screenshot(payload(40, 20, card)) +
                  binary(b'every.bin', every, block=255) + b'a\r\n' +
                  csv(b'table', b'1;2\r3;\xff\r') + b'b\r\n' +
                  ESC + b'$"net state"P' + ESC + b'$G' + b'done\r\n')
        line.send(stream)
        line.expect(state_get_reply(b'net state'))
        screen = run.wait_screen('done', timeout=30)
        self.assertIn(' - complete', screen)
        self.assertEqual(run.read_data('ScreenShot001.bmp'), bitmap(40, 20, card))
        self.assertEqual(run.read_data('every.bin'), every)
        self.assertEqual(run.read_data('table_000.csv'), b'1;2\r\n3;\xff\r\n')
        self.assertEqual(run.read_data('run1_000.log'), b'saved line\r\n')
        run.wait_log(b'done\r\n')
        self.assertEqual(run.log(), b'#LOGON run1 x\rsaved line\r#LOGOFF\r' + ESC + b'\n>\r\n' + ESC + b'a\r\n' +
                         ESC + b'b\r\n' + ESC + ESC + b'done\r\n')
        self.assertNotIn('\ufffd', screen)
        return stream

    def check_recording(self, run, received):
        """The recording's received packets (but the comm-port tools') hold
        exactly what the line sent: no Telnet command among them."""
        packets = e2e.tshark_packets(run.data_path(run.log_name()[:-4] + '.pcapng'))
        self.assertEqual(b''.join(data for direction, data, comment in packets
                                  if direction == 1 and comment != 'key'), received)
        self.assertIn('port lost: waiting for it to be ready', [comment for _, _, comment in packets])

    def echo_test(self, run, line):
        peer = EchoPeer(line, 300, signal_after=12)
        peer.start()
        try:
            run.keys('ctrl+q')
            self.answer(run, PACKET_PROMPT, '300')
            self.answer(run, DELAY_PROMPT, '5')
            self.assertTrue(peer.reached.wait(60), 'echoed %d packets' % peer.echoed)
            run.keys('space')
            screen = run.wait_screen('<<< resuming >>>')
        finally:
            peer.stop.set()
            peer.join(5)
        self.assertEqual(peer.problems, [])
        self.assertFalse(any('did not match' in text or 'error' in text for text in screen.split('\n')))

    def answer(self, run, prompt, text):
        def asking():
            lines = [text for text in run.screen_lines() if text]
            return lines and lines[-1] == prompt.rstrip()
        e2e.wait_for(asking, 20, 0.2, 'the prompt ' + prompt)
        run.type(text)
        run.keys('Return')

    def test_rfc2217_session_and_server_restart(self):
        run, line, server, name = self.session(rfc2217=True)
        stream = self.transfers(run, line)
        self.echo_test(run, line)
        # ser2net stopped: the wait for the port says why, then started
        # again: the session goes on.
        server.stop()
        run.wait_screen(re.compile(re.escape(WAITING) + r'\nCannot open ' + re.escape(name) +
                                   r': connection refused\n\.+'))
        server.start()
        screen = run.wait_screen(READY, timeout=20)
        self.assertEqual(screen.count('connection refused'), 1)
        line.send(b'after restart\xff\r\n')
        run.wait_screen('after restart')
        e2e.wait_for(lambda: line_settings(line)[0] == termios.B9600, 10, 0.1, 'the settings asked again')
        run.keys('k')
        line.expect(b'k')
        self.keep_screenshot(run, 'network-port-rfc2217')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        self.check_recording(run, stream + b'after restart\xff\r\n')

    def test_raw_tcp_session(self):
        run, line, server, name = self.session(rfc2217=False)
        self.transfers(run, line)
        self.echo_test(run, line)
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)

    def test_names_that_cannot_connect(self):
        closed = self.tcp_port()
        cases = [('tcp://127.0.0.1:%d' % closed, 'connection refused'),
                 ('rfc2217://no-such-host.invalid:%d' % closed, 'no such host')]
        for name, reason in cases:
            run = self.start(args=[name], port=self.new_port())
            screen = run.wait_screen(re.compile(re.escape(WAITING) + r'\.\.'), timeout=30)
            self.assertIn('Cannot open %s: %s' % (name, reason), screen)
            self.assertEqual(screen.count(reason), 1, screen)
            run.close_window()
            self.assertEqual(run.wait_exit(), 1)
        # A name that is not right is no port at all.
        run = self.start(args=['tcp://127.0.0.1'], port=self.new_port())
        run.wait_screen('Fatal Error: Incorrect arguments\nPress Enter key to continue')
        run.keys('x')
        run.wait_screen('-- aborted')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)


class HostileServer(threading.Thread):
    """Plays an RFC 2217 server that misbehaves: it sends `script` to the
    first client and closes the connection."""

    def __init__(self, port, script):
        super().__init__(daemon=True)
        self.listener = socket.create_server(('127.0.0.1', port))
        self.script = script
        self.received = b''

    def run(self):
        client, _ = self.listener.accept()
        with client:
            client.settimeout(0.2)
            for part in self.script:
                client.sendall(part)
                time.sleep(0.05)
                try:
                    self.received += client.recv(65536)
                except socket.timeout:
                    pass
        self.listener.close()


class HostileNetworkPort(ServedPortCase):

    def test_hostile_server_is_bounded_and_kept_off_the_screen(self):
        port = self.tcp_port()
        long_sub = bytes([IAC, SB, 44, 106]) + b'S' * 100000 + bytes([IAC, SE])
        endless = bytes([IAC, WILL, 3, IAC, WONT, 3]) * 2000
        server = HostileServer(port, [
            b'first\xff\xff line\r\n',
            endless + b'second line\r\n',
            long_sub + b'third line\r\n',
            bytes([IAC, 0x41]) + b'fourth line\r\n',
            b'end\r\n' + bytes([IAC, SB, 44]),
        ])
        server.start()
        name = 'rfc2217://127.0.0.1:%d' % port
        run = self.start(args=[name], port=self.new_port())
        screen = run.wait_screen(re.compile(re.escape(WAITING) + r'\nCannot open ' + re.escape(name) +
                                            r': connection refused\n\.'), timeout=30)
        self.assertRegex(screen, r'first.? line')
        for text in ('second line', 'third line', 'fourth line',
                     name + ': the server keeps negotiating; its further requests are not answered',
                     name + ': a Telnet subnegotiation longer than 64 bytes was dropped',
                     name + ': a malformed Telnet command was dropped',
                     name + ': the connection closed in the middle of a Telnet command'):
            self.assertIn(text, screen)
        self.assertNotIn('SSSS', screen)
        server.join(10)
        # Answers bounded: three bytes per request answered, and the opening.
        self.assertLessEqual(len(server.received), 3 * 200 + 200)
        self.assertTrue(run.running())
        run.wait_log(b'end\r\n')
        self.assertEqual(run.log(), b'first\xff line\r\nsecond line\r\nthird line\r\nfourth line\r\nend\r\n')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)


if __name__ == '__main__':
    e2e.main()
