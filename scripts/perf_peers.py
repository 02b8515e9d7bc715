"""Starting the programs that are measured side by side: Tavrel in its
window, picocom in a terminal window or with its output thrown away, and the
session record every round works in (its work folder, environment and the
problems it found)."""
import hashlib
import os
import signal
import subprocess
import tempfile

from perf_common import (MB, Drain, Pty, make_stream, note, other_holders, process_tree,
                         stop_process, wait_for)


class Session:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix='tavrel-perf-')
        self.env = dict(os.environ)
        self.env['DISPLAY'] = args.display
        self.env['PONDRAREGISTRY'] = os.path.join(self.work, 'registry')
        os.makedirs(self.env['PONDRAREGISTRY'], exist_ok=True)
        for name in ('PONDRALOCKDIR', 'PONDRABAUDRATE'):
            self.env.pop(name, None)
        self.stream = make_stream(int(args.megabytes * MB))
        self.timeout = args.timeout
        self.peak_kb = 0
        self.problems = []
        self.round_dirs = 0
        # ptys that someone else's process opened: kept open so that their
        # numbers are not handed out again.
        self.spoiled = []

    def shared_pty(self, pty, allowed):
        """True (and the pty set aside) when another process holds it."""
        holders = other_holders(pty.path, allowed)
        if holders:
            note('%s is also open in process %s: a new pty' %
                 (pty.path, ', '.join(map(str, sorted(holders)))))
            self.spoiled.append(pty)
        return bool(holders)

    def rounds_with_fresh_pty(self, run):
        """Runs a round again (up to 3 times) when its pty was shared."""
        for attempt in range(3):
            result = run()
            if result != 'shared':
                return result
        self.problems.append('no pty that only the reader had open after 3 tries')
        return None

    def fresh_dir(self):
        self.round_dirs += 1
        path = os.path.join(self.work, 'r%03d' % self.round_dirs)
        os.makedirs(path)
        return path

    def check_log(self, who, path):
        with open(path, 'rb') as f:
            logged = f.read()
        if logged != self.stream:
            self.problems.append('%s: log differs from the stream (%d of %d bytes)' %
                                 (who, len(logged), len(self.stream)))
            return False
        return True


    def xdotool(self, *arguments):
        result = subprocess.run(('xdotool',) + tuple(str(a) for a in arguments), env=self.env,
                                capture_output=True, text=True, timeout=15)
        return result.stdout

    def visible_window(self, pid):
        found = self.xdotool('search', '--onlyvisible', '--pid', pid).split()
        return found[-1] if found else None

    # ------------------------------------------------------------ Tavrel

    def start_tavrel(self, folder, arguments):
        output = open(os.path.join(folder, 'program-output.txt'), 'wb')
        process = subprocess.Popen([self.args.program] + arguments, cwd=folder, env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        output.close()
        return process

    def start_tavrel_window(self, folder, arguments):
        """Starts the program and waits for its window to be shown; tries a
        second time when the program ends first (it could not reach the
        display). Returns (process, window id or None)."""
        for attempt in (1, 2):
            process = self.start_tavrel(folder, arguments)
            window = wait_for(lambda: process.poll() is None and self.visible_window(process.pid)
                              or process.poll() is not None, 20, interval=0.2)
            if window is True or window is None:
                with open(os.path.join(folder, 'program-output.txt'), 'rb') as f:
                    said = f.read().decode('latin-1').strip().replace('\n', ' / ')
                note('%s %s: no window (%s)' % (self.args.program, ' '.join(arguments), said[-200:]))
                stop_process(process)
                continue
            return process, window
        return process, None


    def picocom_command(self, port, log):
        return ['picocom', '--quiet', '--nolock', '--noreset', '--baud', '115200',
                '--logfile', log, port]

    def start_picocom_headless(self, folder, port):
        """picocom on port with a pty as its terminal, whose output a Drain
        reads and throws away: (process, terminal pty, drain, log path)."""
        term = Pty()
        drain = Drain(term.master)
        drain.start()
        log = os.path.join(folder, 'picocom.log')
        process = subprocess.Popen(self.picocom_command(port, log), cwd=folder, env=self.env,
                                   stdin=term.slave, stdout=term.slave, stderr=term.slave,
                                   start_new_session=True)
        return process, term, drain, log

    def terminal_command(self, terminal, inner):
        """The command and environment that run the shell command inner in a
        150 x 60 xterm or alacritty window (alacritty with software OpenGL)."""
        env = dict(self.env)
        if terminal == 'alacritty':
            env['LIBGL_ALWAYS_SOFTWARE'] = '1'
            return ['alacritty', '-o', 'window.dimensions.columns=150', '-o',
                    'window.dimensions.lines=60', '-e', 'sh', '-c', inner], env
        return ['xterm', '-geometry', '150x60', '-e', 'sh', '-c', inner], env

    def screenshot_hash(self, window):
        result = subprocess.run(['import', '-window', window, 'rgb:-'], env=self.env,
                                capture_output=True, timeout=30)
        return hashlib.sha1(result.stdout).hexdigest() if result.returncode == 0 else None

    def stop_tree(self, process):
        """Ends process and every process below it."""
        for pid in sorted(process_tree(process.pid), reverse=True):
            if pid != process.pid:
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        stop_process(process)
