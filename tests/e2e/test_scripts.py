#!/usr/bin/env python3
"""Scripts against the simulator: the README's check passing, and failing
when the simulator's test weight reads wrong; without a window (-X) the
exit statuses 0, 1 and 2 with the script's lines on standard output, and
no display; errors named by file and line, an expect time-out, the time
limit, a port that never opens, the sandbox's refusals; in the window (-x)
a script that runs while the controller sends a screenshot and a CSV file,
both whole."""
# e2e: wine
import os
import re
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402
import test_recording as recording  # noqa: E402

SIM = os.environ.get('TAVREL_E2E_SIM', '')
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE = os.path.join(TOP, 'demo', 'scripts', 'check_scale.lua')
SOCAT = shutil.which('socat')


class Simulator(recording.Simulator):
    """The simulator on a line of its own: natively it makes its pty;
    under wine TavrelSim.exe opens a COM port whose pty socat joins to
    another, the one Tavrel gets. device: what Tavrel is given."""

    def __init__(self, case, *arguments, tavrel_com=None):
        self.text = b''
        command = [SIM] + list(arguments)
        self.joiner = None
        if e2e.WINE:
            ends = [os.path.join(case.work, name) for name in ('tavrel-end', 'sim-end')]
            self.joiner = subprocess.Popen([SOCAT, 'pty,raw,echo=0,link=' + ends[0], 'pty,raw,echo=0,link=' + ends[1]],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
            e2e.wait_for(lambda: all(os.path.exists(end) for end in ends), 10, what='the joined ptys')
            numbers = [tavrel_com or case.com_number(), case.com_number()]
            for number, end in zip(numbers, ends):
                link = os.path.join(os.environ['WINEPREFIX'], 'dosdevices', 'com%d' % number)
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(end, link)
                case.links.append(link)
            wine = shutil.which('wine64') or shutil.which('wine')
            command = [wine, SIM, '--port', str(numbers[1])] + list(arguments)
            self.device = str(numbers[0])
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=case.work,
                                        start_new_session=True, env=case.environment())
        case.addCleanup(self.stop)
        # Started: its first line names its line.
        found = self.wait_for(re.compile(rb'controller on (\S+)\r?\n'), timeout=60).group(1).decode()
        if not e2e.WINE:
            self.device = found

    def stop(self):
        super().stop()
        if self.joiner and self.joiner.poll() is None:
            self.joiner.terminate()
            self.joiner.wait(timeout=10)


class Scripts(e2e.TavrelTestCase):

    def setUp(self):
        super().setUp()
        self.ran_without_window = False
        if not SIM or not os.path.exists(SIM):
            self.skipTest('TAVREL_E2E_SIM does not name the built simulator')
        if e2e.WINE and not SOCAT:
            self.skipTest('socat is not installed (scripts/setup.sh installs it)')

    def tearDown(self):
        super().tearDown()
        if e2e.WINE and self.ran_without_window:
            # Its wine server has no desktop for the windows that follow.
            e2e.end_wineserver()

    def script(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, 'w') as f:
            f.write(text)
        return path

    def without_window(self, script, device, *options):
        """Runs -X script on the device with no display; (status, stdout)."""
        run = e2e.Tavrel(self, list(options) + ['-X', script, device], None,
                         self.environment({'DISPLAY': ''}), self.cwd)
        run.env.pop('DISPLAY', None)
        run.start()
        self.runs.append(run)
        status = run.wait_exit(timeout=120 if e2e.WINE else 60)
        self.ran_without_window = True
        return status, run.program_output(None).replace('\r', '')

    def test_readme_example_passes_and_fails_without_window(self):
        cases = [
            # (simulator arguments, exit status, lines expected on stdout)
            ((), 0, ['test weight 10.000 kg', 'Script passed: screenshot ScreenShot001.bmp']),
            (('--do', 'weigherror 300'), 1,
             ['test weight 10.300 kg', 'Script failed: test weight 10.300 kg, outside 10 kg +/- 5 g']),
        ]
        for arguments, expected, lines in cases:
            with self.subTest(arguments=arguments):
                shutil.rmtree(os.path.join(self.cwd, 'Tavrel'), ignore_errors=True)
                sim = Simulator(self, '--quiet', *arguments)
                status, out = self.without_window(EXAMPLE, sim.device)
                sim.stop()
                self.assertEqual(status, expected, out)
                for line in lines:
                    self.assertIn('\n' + line + '\n', out)
                results = self.data_text('check_scale_000.txt')
                self.assertEqual(results.splitlines(), lines)
                if expected == 0:
                    self.assertBitmapWhole(os.path.join(self.cwd, 'Tavrel', 'ScreenShot001.bmp'))

    def data_text(self, name):
        with open(os.path.join(self.cwd, 'Tavrel', name), newline='') as f:
            return f.read()

    def assertBitmapWhole(self, path):
        with open(path, 'rb') as f:
            data = f.read()
        self.assertEqual(data[:2], b'BM')
        self.assertEqual(struct.unpack('<I', data[2:6])[0], len(data))
        self.assertEqual(len(data), 54 + 320 * 240 * 3)

    def test_exit_statuses_and_errors_without_window(self):
        port = self.new_port()
        device = port.path
        if e2e.WINE:
            number = self.com_number()
            self.publish(port, number)
            device = str(number)
        cases = [
            # (name, script, options, status, line on stdout)
            ('end.lua', 'tavrel.print("no result")\n', [], 0, 'Script passed'),
            ('syntax.lua', 'tavrel.print("a")\n\nif then\n', [], 2, "Script error: %s:3: unexpected symbol near 'then'"),
            ('runtime.lua', 'local t\n\nlocal x = t.weight\n', [], 2,
             "Script error: %s:3: attempt to index a nil value (local 't')"),
            ('timeout.lua', 'if not tavrel.expect("never", 300) then tavrel.fail("no answer in 300 ms") end\n', [], 1,
             'Script failed: no answer in 300 ms'),
            ('endless.lua', 'while true do end\n', ['-D', '1'], 2, 'Script error: time limit of 1 s reached'),
            ('execute.lua', '\nos.execute("touch escaped")\n', [], 2,
             'Script error: %s:2: os.execute is not allowed in a script (-U allows it)'),
            ('outside.lua', 'local f = io.open("../escaped", "w")\n', [], 2,
             'Script error: %s:1: io.open refused (path separator): only a file name in the data folder: ../escaped'),
        ]
        for name, text, options, expected, line in cases:
            with self.subTest(name):
                script = self.script(name, text)
                status, out = self.without_window(script, device, *options)
                self.assertEqual(status, expected, out)
                self.assertIn('\n' + (line % name if '%s' in line else line) + '\n', out)
        self.assertFalse(os.path.exists(os.path.join(self.work, 'escaped')))
        self.assertFalse(os.path.exists(os.path.join(self.cwd, 'escaped')))
        with self.subTest('a port that never opens'):
            script = self.script('noport.lua', 'tavrel.pass()\n')
            status, out = self.without_window(script, '/dev/nothing-here' if not e2e.WINE else '199', '-D', '2')
            self.assertEqual(status, 2, out)
            self.assertIn('\nScript error: the port never opened\n', out)

    def test_script_in_window_beside_screenshot_and_csv(self):
        script = self.script('transfers.lua', '\n'.join([
            '-- the banner, asked for until it comes (the line may open late)',
            'for _ = 1, 30 do',
            '  tavrel.send("banner\\r")',
            '  if tavrel.expect("PONDRA W%-200", 1000) then break end',
            'end',
            'tavrel.send("csv table 400\\r")',
            'tavrel.screenshot()',
            'local seen = 0',
            'while seen < 2 do',
            '  local n = tavrel.expect("\\27C", "\\27S", 20000)',
            '  if not n then tavrel.fail("no transfer") end',
            '  seen = seen + 1',
            'end',
            'tavrel.print("both transfers began")',
            'for _ = 1, 200 do',
            '  local _, done = tavrel.screen():gsub("%- complete", "")',
            '  if done == 2 then tavrel.pass("both complete") end',
            '  tavrel.sleep(100)',
            'end',
            'tavrel.fail("not complete")', '']))
        if e2e.WINE:
            # Under wine the window comes first: a wine program that starts
            # while another is starting the prefix's services may fail to
            # make its window. Tavrel waits for its COM port, which the
            # simulator's line then provides.
            number = self.com_number()
            run = self.start(args=['-x', script, str(number)], port=self.new_port())
            sim = Simulator(self, '--quiet', tavrel_com=number)
        else:
            sim = Simulator(self, '--quiet')
            run = self.start(args=['-x', script, sim.device], port=self.new_port())
        results = os.path.join(self.cwd, 'Tavrel', 'transfers_000.txt')

        def ended():
            return os.path.exists(results) and 'Script ' in self.data_text('transfers_000.txt')
        e2e.wait_for(ended, 90 if e2e.WINE else 30, 0.2, 'the script\'s end')
        self.assertEqual(self.data_text('transfers_000.txt'), 'both transfers began\r\nScript passed: both complete\r\n')
        if not e2e.WINE:
            run.wait_screen('Script passed: both complete')
        sent = int(sim.wait_for(re.compile(rb'named table, (\d+) bytes')).group(1))
        with open(os.path.join(self.cwd, 'Tavrel', 'table_000.csv'), 'rb') as f:
            csv = f.read()
        # A heading and 400 rows, each line ended by CR LF where the
        # controller sent LF.
        self.assertEqual(csv.count(b'\r\n'), 401)
        self.assertEqual(len(csv), sent + 401)
        self.assertBitmapWhole(os.path.join(self.cwd, 'Tavrel', 'ScreenShot001.bmp'))
        self.assertTrue(run.running())  # the session goes on after the script

    def test_endless_script_leaves_the_session_going_and_ctrl_break_ends_it(self):
        script = self.script('endless.lua', 'tavrel.print("computing")\nwhile true do end\n')
        run = self.start('-d', '100', '-x', script)
        sent = b''.join(b'reading %03d 12.345 kg\r\n' % i for i in range(50)) + b'last line\r\n'
        run.port.send(sent, chunk=256)
        # Logged (and natively seen shown) while the script computes.
        run.wait_log(sent, timeout=30 if e2e.WINE else 5)
        if not e2e.WINE:
            run.wait_screen('last line')
        run.keys('ctrl+Break')
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.log(), sent)
        self.assertEqual(self.data_text('endless_000.txt'), 'computing\r\n')


if __name__ == '__main__':
    e2e.main()
