#!/usr/bin/env python3
"""The command line as a user types it: every port and option form, the
environment variables, the title and the banner; the help (Ctrl+H,
Backspace) and bad arguments, which end with the key prompt and exit
status 1."""
import os
import fcntl
import struct
import subprocess
import sys
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tavrel_e2e as e2e  # noqa: E402

HELP = [
    'Usage: Tavrel [options] [COM]<port>',
    '',
    '-b           Set the initial baud rate',
    '-p<n>        parity setting where n = 0 (none), 1 (even)',
    '-s<n>        stop bits (1 or 2), default is 2',
    '-t<n>        set title',
    '-c<n>        set text colour, default is FFFFFFFF',
    '-k<n>        set background colour, default is 00000000',
    '-l           List the serial ports (also --list)',
    '-r           Record the session in a capture file (.pcapng) beside the log',
    '-x<file>     Run the Lua script file beside the session',
    '-X<file>     Run the Lua script file without a window; the exit status is its result',
    '-d<n>        Time limit of a script in seconds, default is 300',
    '-u           Let a script use the whole io and os libraries',
    '-a           Modbus monitor analyses: decodes, pairs and times frames, counts per slave',
    '-n<n>        Modbus monitor: no reply after n ms, default is 1000',
    '',
    'port: 1, 2, 3, ...',
    'port: or the path of a device, such as /dev/ttyUSB0',
    'port: or rfc2217://HOST:PORT or tcp://HOST:PORT, a port served over the network',
    '',
    'Mouse:',
    'Left mouse button selects text',
    'Mouse wheel scrolls up and down',
    '',
    'Control keys:',
    'Ctrl+Break   Abort program',
    'Ctrl+H       Show help message',
    'Ctrl+C       Copy the current selection',
    'Ctrl+S       Stop (pause) the screen',
    'Ctrl+L       Toggle saving to a log file (called Tavrel_XXX.log in the Tavrel folder)',
    'Ctrl+X       Clear (cut) the screen',
    'Ctrl+Z       Zero (reset) the windows position and size',
    'Ctrl+P       Capture Pondra screen shot',
    'Ctrl+Q       Test the comm port by sending multiple packets and checking that it is echo\'ed',
    'Ctrl+R       Run comm port test server which echos data',
    'Ctrl+W       Test comm port speed',
    'Ctrl+B       Monitor the comm port for modbus frames',
    '',
    'Delete       Clear (cut) the screen',
]


def help_at(lines, start):
    return lines[start:start + len(HELP)]


class CommandLine(e2e.TavrelTestCase):

    def start_with(self, arguments, env=None):
        """Runs the program with these arguments (the port published as COM3
        through PONDRACOM3); returns the run, its title and screen lines."""
        port = self.new_port()
        extra = {'PONDRACOM3': port.path}
        extra.update(env or {})
        run = self.start(port=port, args=arguments, env=extra)
        lines = run.screen_lines()
        return run, run.title(), lines

    @e2e.native_only
    def test_port_and_option_forms(self):
        # (arguments, environment, lines before the banner, title, banner)
        cases = [
            (['3'], {}, [], ' COM3 115200', 'COM3 115200'),
            (['COM3'], {}, [], ' COM3 115200', 'COM3 115200'),
            (['com3'], {}, [], ' COM3 115200', 'COM3 115200'),
            (['COM9', '3'], {}, [], ' COM3 115200', 'COM3 115200'),
            (['-b9600', '3'], {}, [], ' COM3 9600', 'COM3 9600'),
            (['-b', '9600', '3'], {}, [], ' COM3 9600', 'COM3 9600'),
            (['/B9600', '3'], {}, [], ' COM3 9600', 'COM3 9600'),
            (['+b9600', '3'], {}, [], ' COM3 9600', 'COM3 9600'),
            (['-bx', '3'], {}, [], ' COM3 0', 'COM3 0'),
            (['-s1', '3'], {}, ['1 stop bit selected'], ' COM3 115200', 'COM3 115200'),
            (['-S', '2', '-p1', '3'], {}, ['2 stop bits selected'], ' COM3 115200', 'COM3 115200'),
            (['-T', 'Scale 1', '3'], {}, [], 'Scale 1 COM3 115200', 'COM3 115200'),
            (['-tScale ', '3'], {}, [], 'Scale COM3 115200', 'COM3 115200'),
            (['-', '3'], {}, [], ' COM3 115200', 'COM3 115200'),
            (['3'], {'PONDRABAUDRATE': '19200'}, ['Using PONDRABAUDRATE=19200'], ' COM3 19200', 'COM3 19200'),
            (['-b57600', '3'], {'PONDRABAUDRATE': '19200'}, [], ' COM3 57600', 'COM3 57600'),
        ]
        for arguments, env, before, title, banner in cases:
            with self.subTest(arguments=arguments, env=env):
                run, shown_title, lines = self.start_with(arguments, env)
                self.assertEqual(shown_title, title + ' (Ctrl+H for help)')
                self.assertEqual(lines[0], '')
                self.assertEqual(lines[1:1 + len(before)], before)
                self.assertEqual(lines[1 + len(before)], 'Tavrel 6.11r02 ' + banner)
                # No speed at all: the port is not used, and a line says why.
                refused = banner.endswith(' 0')
                if refused:
                    self.assertEqual(lines[2 + len(before)],
                                     'Cannot set %s to 0 baud: the port cannot take that speed' % run.port.path)
                self.assertTrue(lines[3 + len(before) + refused].startswith('Log file    : '))
                # The line as the program set it up.
                speed, stop_bits, parity = self.line_settings(run.port)
                baud = int(banner.split()[1])
                if baud:
                    self.assertEqual(speed, baud)
                self.assertEqual(stop_bits, 1 if '1 stop bit selected' in before else 2)
                # A pty keeps no parity (its driver clears PARENB), so -p1
                # cannot be seen here.
                self.assertEqual(parity, 'none')
                run.signal()
                self.assertEqual(run.wait_exit(), 1)

    @staticmethod
    def line_settings(port):
        """(baud rate, stop bits, parity) of the pty's line, read with
        TCGETS2, which holds any baud rate as a number."""
        tcgets2 = 0x802C542A
        raw = fcntl.ioctl(port.slave, tcgets2, bytes(44))
        iflag, oflag, cflag, lflag, line, cc, ispeed, ospeed = struct.unpack('<IIIIB19sII', raw)
        parity = 'none'
        if cflag & termios.PARENB:
            parity = 'odd' if cflag & termios.PARODD else 'even'
        return ospeed, 2 if cflag & termios.CSTOPB else 1, parity

    @e2e.native_only
    def test_lock_folder_variable_and_device_path(self):
        # PONDRALOCKDIR is announced; a device path names the port by its
        # base name everywhere the number would stand.
        port = self.new_port()
        device = port.path
        # /dev/pts/N is named ptsN: a bare number would look like a COM port.
        name = 'pts' + os.path.basename(device)
        run = self.start(port=port, args=[device], lock=True)
        lines = run.screen_lines()
        self.assertEqual(lines[1], 'Using PONDRALOCKDIR=' + self.locks)
        self.assertEqual(lines[2], 'Tavrel 6.11r02 %s 115200' % name)
        self.assertEqual(run.title(), ' %s 115200 (Ctrl+H for help)' % name)
        self.assertTrue(run.log_name().startswith(name + ' 20'), run.log_name())
        # The lock file of this port is named after the device too.
        with open(os.path.join(self.locks, 'lockPondraCommPort' + name), 'w'):
            pass
        run.wait_screen('<<< paused while Corlift uses comm port >>>')
        os.remove(os.path.join(self.locks, 'lockPondraCommPort' + name))
        run.wait_screen('<<< resuming >>>')
        run.signal()
        self.assertEqual(run.wait_exit(), 1)

    @e2e.native_only
    def test_colours(self):
        # -c and -k with the accepted hexadecimal forms: red text on blue.
        port = self.new_port()
        run = self.start(port=port, args=['-c0xFF0000', '-K$0000FF', '3'], env={'PONDRACOM3': port.path})
        run.port.send(b'RED ON BLUE RED ON BLUE RED ON BLUE\r\n')
        run.wait_screen('RED ON BLUE')
        image = run.image()
        self.assertGreater(image.count((255, 0, 0)), 100, 'red text')
        self.assertGreater(image.count((0, 0, 255)), 1000, 'blue background behind the text')
        run.signal()
        run.wait_exit()

    def test_bad_arguments(self):
        # Each ends with the help, "Fatal Error: Incorrect arguments" and the
        # key prompt; a key ends the program with exit status 1.
        cases = [[], ['COM'], ['0'], ['3', '-b'], ['-s3', '3'], ['-p00', '3'], ['-q', '3'], ['-P', '2', '3']]
        if e2e.WINE:
            cases = cases[:2]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                run = self.start(args=arguments)
                lines = run.wait_screen('Press Enter key to continue').split('\n')
                start = lines.index(HELP[0])
                help_lines = help_at(lines, start)
                if e2e.WINE:
                    help_lines = [line for line in help_lines if 'path of a device' not in line]
                    expected = [line for line in HELP if 'path of a device' not in line]
                else:
                    expected = HELP
                self.assertEqual(help_lines[:len(expected)], expected)
                tail = [line for line in lines[start + len(expected):] if line]
                if arguments in ([], ['COM'], ['0']):
                    # Without a port the ports there are follow the help.
                    self.assertEqual(tail[0], 'Serial ports:')
                    tail = tail[tail.index('Fatal Error: Incorrect arguments'):]
                self.assertEqual(tail[:2], ['Fatal Error: Incorrect arguments', 'Press Enter key to continue'])
                self.assertEqual(run.data_files(), [], 'no log file before the port')
                run.keys('x')
                # The key is echoed; the program then ends, the window waiting
                # to be closed as after every end outside the receive loop.
                text = run.wait_screen('Press Enter key to continue' + 'x')
                self.assertIn('-- aborted', text)
                run.close_window()
                self.assertEqual(run.wait_exit(), 1)

    @e2e.native_only
    def test_list_goes_to_standard_output_without_a_window(self):
        # Every form of the list option, with no display at all: the list on
        # standard output, exit status 0, nothing in the data folder.
        env = self.environment()
        env.pop('DISPLAY')
        outputs = []
        for arguments in (['--list'], ['-L'], ['/l'], ['+L'], ['-b9600', '-l'], ['-t', 'x', '--list', '3']):
            with self.subTest(arguments=arguments):
                done = subprocess.run([e2e.PROGRAM] + arguments, env=env, cwd=self.cwd, capture_output=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = done.stdout.decode().splitlines()
                for line in lines:
                    self.assertRegex(line, r'^/dev/\S+: .*; (you may open it|you may not open it.*|cannot be opened.*)$')
                if not lines:
                    self.assertEqual(done.stderr, b'No serial ports found\n')
                outputs.append(done.stdout)
        self.assertEqual(len(set(outputs)), 1, outputs)
        self.assertFalse(os.path.exists(os.path.join(self.cwd, 'Tavrel')))

    def test_help_keys(self):
        # Ctrl+H and Backspace show the help inside a session; nothing goes
        # to the controller.
        run = self.start()
        for key in ('ctrl+h', 'BackSpace'):
            with self.subTest(key=key):
                run.keys('ctrl+x')
                run.keys(key)
                lines = run.wait_screen('Delete       Clear (cut) the screen').split('\n')
                start = lines.index(HELP[0])
                expected = HELP if not e2e.WINE else [line for line in HELP if 'path of a device' not in line]
                self.assertEqual(help_at(lines, start)[:len(expected)], expected)
                self.assertEqual(run.port.quiet(0.2), b'')
        run.close_window()
        self.assertEqual(run.wait_exit(), 1)


if __name__ == '__main__':
    e2e.main()
