#!/usr/bin/env python3
"""Recording a session (-R) and playing it back. A session against the
simulator, with its in-band commands, files, state data, typed keys and an
echo test, is recorded; tshark reads the capture file and its counts agree
with the viewer's; the bytes each way are what crossed the line; played
back by the simulator into a fresh Tavrel (without -R) the recording gives
a data folder equal byte for byte to the first, apart from the date in the
names. A recording through a flood, a port loss and Ctrl+Break is whole.
The Windows program records a session and says when it cannot."""
# e2e: wine
import os
import re
import select
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

SIM = os.environ.get('TAVREL_E2E_SIM', '')
VIEW = os.environ.get('TAVREL_E2E_VIEW', '')
TSHARK = shutil.which('tshark')


class Simulator:
    """tavrelsim on a pty of its own; its report lines are collected."""

    def __init__(self, case, *arguments):
        self.process = subprocess.Popen([SIM] + list(arguments), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        cwd=case.work, start_new_session=True)
        case.addCleanup(self.stop)
        self.text = b''
        first = self.wait_for(re.compile(rb'controller on (\S+)\n'))
        self.device = first.group(1).decode()

    def pump(self, timeout):
        if self.process.stdout.closed:
            return False
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if ready:
            data = os.read(self.process.stdout.fileno(), 65536)
            self.text += data
            return bool(data)
        return False

    def wait_for(self, pattern, timeout=30):
        limit = time.monotonic() + timeout
        while True:
            found = pattern.search(self.text) if hasattr(pattern, 'search') else (pattern in self.text or None)
            if found:
                return found
            left = limit - time.monotonic()
            if left <= 0 or (self.process.poll() is not None and not self.pump(0)):
                raise e2e.E2EError('the simulator did not report %r; it wrote:\n%s'
                                   % (pattern, self.text.decode(errors='replace')))
            self.pump(min(left, 0.2))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.pump(0)
        self.process.stdout.close()


def events_of(packets):
    """The events, without the screen copies (Ctrl+C) that the test's own
    reading of the screen makes: each is a key command of its own."""
    return [p[2] for p in packets if p[0] == 0 and p[2] != 'key command Ctrl+C copy']


def viewer_counts(path):
    """Lines per direction in the viewer's output (one per packet)."""
    out = subprocess.run([VIEW, path], capture_output=True, timeout=60, check=True).stdout.decode()
    counts = {'RX': 0, 'TX': 0, '--': 0}
    for line in out.splitlines()[1:]:
        counts[line.split()[1]] += 1
    return counts, out


def undated(name):
    """The name without its date; a log's also without the port, which is
    the simulator's pty of the moment."""
    log = re.match(r'^\S+ \d{4}-\d{2}-\d{2} (\d{3}\.log)$', name)
    if log:
        return 'PORT DATE ' + log.group(1)
    return re.sub(r'\d{4}-\d{2}-\d{2}', 'DATE', name)


def folder_contents(folder, skip=('.pcapng',)):
    contents = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(skip):
            with open(os.path.join(folder, name), 'rb') as f:
                contents[undated(name)] = f.read()
    return contents


class Recording(e2e.TavrelTestCase):

    def setUp(self):
        super().setUp()
        if not e2e.WINE and (not os.path.exists(SIM) or not os.path.exists(VIEW)):
            self.skipTest('TAVREL_E2E_SIM and TAVREL_E2E_VIEW do not name the built programs')
        if not TSHARK:
            self.skipTest('tshark is not installed (scripts/setup.sh installs it)')

    def command(self, run, sim, text, report):
        """Types a menu command of the simulator and waits for its report."""
        run.type(text)
        run.keys('Return')
        sim.wait_for(report)

    @e2e.native_only
    def test_session_recorded_read_and_played_back(self):
        sim = Simulator(self, '--quiet')
        run = self.start(args=['-R', sim.device], port=self.new_port())
        sim.wait_for(b'Tavrel opened the line')
        run.wait_screen('W-200')
        typed = ''
        for text, report in (('graph 3', b'sent 3 graph lines'),
                             ('logsession run1 3', b'named run1'),
                             ('csvsession data 2', b'named data'),
                             ('escsession esc 2', b'named esc'),
                             ('csv table 3', b'named table'),
                             ('bin cal 300', b'named cal'),
                             ('screen h', b'sent a screenshot'),
                             ('put hello state', b'put of "hello state"'),
                             ('get', b'state data reply: "hello state"'),
                             ('time', b'sent a time stamp')):
            self.command(run, sim, text, report)
            typed += text + '\r'
        run.wait_screen('!')  # the time stamp, after everything before it
        self.command(run, sim, 'echo', b'Echo server')
        typed += 'echo\r'
        # The echo test against the simulator's echo server.
        run.keys('ctrl+q')
        run.wait_screen('Enter test packet size')
        run.type('5')
        run.keys('Return')
        run.wait_screen('Enter delay between test packets')
        run.type('20')
        run.keys('Return')
        run.wait_screen(re.compile(r'\[\d+\]\n<\d+>\n\[\d+\]\n<\d+>'))
        run.keys('x')
        run.wait_screen('<<< resuming >>>')
        time.sleep(1.5)  # the tool swallows late echoes for a second
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        sim.stop()

        files = run.data_files()
        captures = [f for f in files if f.endswith('.pcapng')]
        self.assertEqual(captures, [run.log_name()[:-4] + '.pcapng'])
        capture = run.data_path(captures[0])

        # tshark and the viewer count the same packets each way.
        packets = e2e.tshark_packets(capture)
        counts, shown = viewer_counts(capture)
        self.assertEqual(counts['RX'], sum(1 for p in packets if p[0] == 1), shown)
        self.assertEqual(counts['TX'], sum(1 for p in packets if p[0] == 2), shown)
        self.assertEqual(counts['--'], sum(1 for p in packets if p[0] == 0), shown)
        events = events_of(packets)
        self.assertEqual(events[0], 'port opened')
        self.assertEqual(events[-1], 'session ended')
        self.assertIn('key command Ctrl+Q echo test started', events)
        self.assertIn('key command Ctrl+Q echo test ended', events)

        # What went out: the typed keys one packet each, the echo test's
        # packets (header and data, marked as the key's), and nothing else
        # but the reply to the state-data get.
        keys = [p for p in packets if p[0] == 2 and p[2] == 'key']
        start = [p[2] for p in packets].index('key command Ctrl+Q echo test started')
        typed_packets = [p for p in keys if len(p[1]) == 1][:len(typed)]
        self.assertEqual(b''.join(p[1] for p in typed_packets), typed.encode())
        answers = [p[1] for p in packets if p[0] == 2 and p[2] != 'key']
        self.assertEqual(len(answers), 1, answers)
        self.assertTrue(answers[0].startswith(b'\x1b$') and b'hello state' in answers[0], answers)
        echo_sent = [p[1] for p in packets[start:] if p[0] == 2 and p[2] == 'key']
        echo_back = b''.join(p[1] for p in packets[start:] if p[0] == 1 and p[2] == 'key')
        self.assertGreaterEqual(len(echo_sent), 4)
        self.assertEqual(echo_back[:len(b''.join(echo_sent[:2]))], b''.join(echo_sent[:2]))

        # What came in and the receive loop took holds the log.
        received = b''.join(p[1] for p in packets if p[0] == 1 and p[2] != 'key')
        log = run.log()
        self.assertIn(b'#LOGON run1', log)
        position = 0
        for byte in log:
            position = received.index(bytes([byte]), position) + 1

        first = folder_contents(run.data_path())
        self.assertTrue(any(name.startswith('ScreenShot') for name in first), sorted(first))
        self.assertEqual(len(first), 7, sorted(first))

        # Played back into a fresh Tavrel: the same data folder.
        keep = os.path.join(self.work, 'recording.pcapng')
        shutil.copy(capture, keep)
        shutil.rmtree(self.cwd)
        os.makedirs(self.cwd)
        shutil.rmtree(self.registry)
        os.makedirs(self.registry)
        player = Simulator(self, '--play', keep, '--speed', '4')
        again = self.start(args=[player.device], port=self.new_port())
        done = player.wait_for(re.compile(rb'playback done: \d+ packets sent, (\d+) differences'), timeout=90)
        report = player.text.decode(errors='replace')
        self.assertEqual(done.group(1), b'0', report)
        again.close_window()
        self.assertEqual(again.wait_exit(), 1)
        second = folder_contents(again.data_path())
        self.assertEqual(sorted(second), sorted(first))
        for name in first:
            self.assertTrue(second[name] == first[name], '%s differs after the playback' % name)

    @e2e.native_only
    def test_recording_whole_through_flood_port_loss_and_ctrl_break(self):
        port = self.new_port(linked=True)
        run = self.start('-R', port=port)
        flood = b''.join(b'reading %06d 12.345 kg\r\n' % i for i in range(20000))
        port.send(flood, chunk=8192)
        port.send(b'before loss\r\n')
        run.wait_screen('before loss')
        run.wait_log(b'before loss\r\n', timeout=30)
        # On disk once the line is quiet, as the log is, while Tavrel runs.
        capture = run.data_path(run.log_name()[:-4] + '.pcapng')
        e2e.wait_for(lambda: b''.join(p[1] for p in e2e.tshark_packets(capture) if p[0] == 1)
                     == flood + b'before loss\r\n', 20, 0.5, 'the recording on disk')
        port.unplug()
        run.wait_screen(re.compile(r'<<< Waiting for comm port to be ready >>>\.'))
        port.plug()
        run.wait_screen('<<< Comm port ready >>>')
        port.send(b'after\r\n')
        run.wait_screen('after')
        run.keys('k')
        port.expect(b'k')
        run.keys('ctrl+Break')
        self.assertEqual(run.wait_exit(), 1)

        packets = e2e.tshark_packets(capture)
        received = b''.join(p[1] for p in packets if p[0] == 1)
        self.assertEqual(received, flood + b'before loss\r\nafter\r\n')
        self.assertEqual(received, run.log())
        self.assertEqual([p[1] for p in packets if p[0] == 2], [b'k'])
        events = events_of(packets)
        self.assertEqual(events, ['port opened', 'port lost: waiting for it to be ready', 'port reopened',
                                  'session ended'])
        result = subprocess.run([VIEW, capture], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_session_recorded(self):
        run = self.start('/R')
        screen = run.wait_screen('Capture file: ')
        run.port.send(b'one\r\n\x1b[32mtwo\x1b[0m\r\n')
        run.wait_screen('two')
        run.keys('k')
        run.port.expect(b'k')
        run.port.send(b'three\r\n')
        run.wait_screen('three')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        name = run.log_name()[:-4] + '.pcapng'
        self.assertEqual(run.data_files(), sorted([run.log_name(), name]))
        # The path as the user of the system writes it: backslashes on Windows.
        shown = [line for line in screen.splitlines() if line.startswith('Capture file: ')]
        self.assertEqual(len(shown), 1, screen)
        self.assertTrue(shown[0].endswith(e2e.SEP + 'Tavrel' + e2e.SEP + name), shown[0])
        self.assertNotIn('/' if e2e.WINE else '\\', shown[0])
        packets = e2e.tshark_packets(run.data_path(name))
        self.assertEqual(b''.join(p[1] for p in packets if p[0] == 1), b'one\r\n\x1b[32mtwo\x1b[0m\r\nthree\r\n')
        self.assertEqual([(p[1], p[2]) for p in packets if p[0] == 2], [(b'k', 'key')])
        self.assertEqual(events_of(packets), ['port opened', 'session ended'])
        # The log leaves out the byte after each ESC; the recording has it.
        self.assertEqual(run.log(), b'one\r\n\x1b32mtwo\x1b0m\r\nthree\r\n')

    def test_key_commands_recorded_with_what_they_did(self):
        run = self.start('-r')
        run.wait_screen('Capture file: ')
        run.keys('ctrl+l')
        run.wait_screen('Open save file')
        run.keys('ctrl+l')
        run.wait_screen('Close save file')
        # Ctrl+S is the window's own key; the pause and its end are recorded.
        run.keys('ctrl+s')
        time.sleep(0.3)
        run.keys('ctrl+s')
        run.port.send(b'after the pause\r\n')
        run.wait_screen('after the pause')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        saved = 'Tavrel' + e2e.SEP + 'Tavrel_000.log'
        packets = e2e.tshark_packets(run.data_path(run.log_name()[:-4] + '.pcapng'))
        self.assertEqual(events_of(packets),
                         ['port opened', 'key command Ctrl+L save file on: ' + saved,
                          'key command Ctrl+L save file off: ' + saved, 'key command Ctrl+S pause',
                          'key command Ctrl+S pause ended', 'session ended'])
        # The test read the screen through the window's copy key.
        self.assertIn('key command Ctrl+C copy', [p[2] for p in packets])

    def test_capture_file_that_cannot_be_made(self):
        # A folder where the capture file would go: one line, and the session
        # goes on (logged, keys sent) without a recording.
        port = self.new_port()
        number = self.com_number()
        env = self.publish(port, number)
        prefix = ('COM%d' % number) if e2e.WINE else 'pts' + os.path.basename(port.path)
        folder = os.path.join(self.cwd, 'Tavrel')
        os.makedirs(os.path.join(folder, '%s %s 000.pcapng' % (prefix, time.strftime('%Y-%m-%d'))))
        run = self.start(args=['-r', str(number) if e2e.WINE else port.path], port=port, env=env)
        run.wait_screen('Cannot record the session: ')
        port.send(b'still here\r\n')
        run.wait_screen('still here')
        run.keys('k')
        port.expect(b'k')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), b'still here\r\n')
        lines = [line for line in run.program_output(None).splitlines() if 'Cannot record' in line]
        self.assertLessEqual(len(lines), 1)


if __name__ == '__main__':
    e2e.main()
