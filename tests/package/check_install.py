#!/usr/bin/env python3
"""Installs a built package as a user would, runs a short session of the
installed Tavrel against the controller simulator (the banner, a line
command that opens a save file, a CSV file), recorded (-r), reads the
recording with the installed viewer, and uninstalls it again.

  check_install.py --deb dist/tavrel_V_amd64.deb [--display N]
      apt installs the package on this machine (root), `man tavrel`,
      `man tavrelsim` and `man tavrelview` must render, the installed tavrel
      runs against the installed tavrelsim and the installed tavrelview
      reads its recording, apt removes the package and every file it
      brought goes with it.

  check_install.py --installer dist/Tavrel-V-setup.exe --simulator tavrelsim [--display N]
      under wine (WINEPREFIX): the installer runs silently (/S); the
      programs, Start-menu shortcuts (their targets, arguments and working
      folder read from the .lnk files; the help entry, opened, shows the
      serial ports), uninstall entry and the users' state-data key are there; the installed Tavrel.exe runs against the
      simulator on a pty linked as its COM port and the installed
      TavrelView.exe reads its recording; the uninstaller (/S) removes what
      was installed and leaves the state data.

Uses the end-to-end harness (tests/e2e/tavrel_e2e.py) for the window."""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

parser = argparse.ArgumentParser()
parser.add_argument('--deb')
parser.add_argument('--installer')
parser.add_argument('--simulator')
parser.add_argument('--display', type=int, default=137)
options = parser.parse_args()
if bool(options.deb) == bool(options.installer):
    parser.error('give --deb or --installer')

os.environ['TAVREL_E2E_DISPLAY'] = str(options.display)
os.environ['TAVREL_E2E_WINE'] = '1' if options.installer else ''
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
import tavrel_e2e as e2e  # noqa: E402

WINE = shutil.which('wine64') or shutil.which('wine')
COM = 29


def say(text):
    print('check_install: ' + text, flush=True)


def fail(text):
    raise SystemExit('check_install: FAILED: ' + text)


def run(command, timeout=300, check=True, **kwargs):
    done = subprocess.run(command, capture_output=True, timeout=timeout, **kwargs)
    if check and done.returncode != 0:
        fail('%s ended with %d: %s' % (' '.join(command), done.returncode,
                                      (done.stdout + done.stderr).decode(errors='replace')[-2000:]))
    return done


class Simulator:
    """tavrelsim on a pty of its own (linked as a COM port under wine)."""

    def __init__(self, program, link=None):
        command = [program, '--quiet', '--start-delay', '0']
        if link:
            command += ['--link', link]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        line = self.process.stdout.readline().decode()
        match = re.match(r'tavrelsim: controller on (\S+)', line)
        if not match:
            fail('the simulator said %r' % line)
        self.pty = match.group(1)
        # What it reports goes on: keep reading so that it never blocks.
        self.reader = threading.Thread(target=self.process.stdout.read, daemon=True)
        self.reader.start()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def session(program, args, work, wine):
    """The installed program on the simulator's line, recording: banner, the
    simulator's greeting, a save file opened by line commands, a CSV file.
    Returns the recording's path relative to the working folder, and the
    folder."""
    cwd = os.path.join(work, 'run')
    os.makedirs(cwd, exist_ok=True)
    env = dict(os.environ, DISPLAY=':%d' % options.display, PONDRAREGISTRY=os.path.join(work, 'registry'))
    e2e.PROGRAM = program
    tavrel = e2e.Tavrel(None, ['-r'] + args, None, env, cwd, wine=wine)
    tavrel.start()
    try:
        tavrel.wait_ready()
        tavrel.wait_screen('Tavrel 6.11r02', timeout=60)
        tavrel.wait_screen('W-200', timeout=60)
        tavrel.type('logsession pkglog 3')
        tavrel.keys('Return')
        tavrel.wait_screen('Open save file', timeout=60)
        tavrel.type('csv pkgcsv 4')
        tavrel.keys('Return')

        def files():
            names = tavrel.data_files()
            have = (any(n.startswith('pkglog_') for n in names) and any(n.startswith('pkgcsv') for n in names))
            return names if have else None
        names = e2e.wait_for(files, 60, 0.2, 'the save file and the CSV file')
        say('session: banner, save file and CSV file: %s' % ', '.join(names))
        shot = tavrel.screenshot('session')
        if os.environ.get('TAVREL_PACKAGE_SHOTS'):
            os.makedirs(os.environ['TAVREL_PACKAGE_SHOTS'], exist_ok=True)
            shutil.copy(shot, os.path.join(os.environ['TAVREL_PACKAGE_SHOTS'],
                                           'session-wine.png' if wine else 'session.png'))
        tavrel.close_window()
        status = tavrel.wait_exit()
        if status != 1:
            fail('Tavrel ended with %s' % status)
    finally:
        tavrel.kill()
    recordings = [name for name in tavrel.data_files() if name.endswith('.pcapng')]
    if len(recordings) != 1:
        fail('the data folder holds %s, not one recording' % tavrel.data_files())
    return 'Tavrel/' + recordings[0], cwd


def check_viewer(command, recording, cwd):
    """The installed viewer on the session's recording: the header, the
    port's events, the simulator's greeting and the line command as
    received lines, status 0; a bad option names what was wrong."""
    done = run(command + ['-l', recording], cwd=cwd, timeout=120)
    text = done.stdout.decode(errors='replace').replace('\r\n', '\n')
    lines = text.splitlines()
    if not lines or not re.match(r'# \S+: 115200 baud, 8 data bits, no parity, 2 stop bits; recorded from ', lines[0]):
        fail('the viewer printed %r' % text[:600])
    for wanted in (r' -- port opened$', r' RX .*W-200', r' RX .*#LOGON', r' -- session ended$'):
        if not any(re.search(wanted, line) for line in lines):
            fail('the viewer printed no line like %r: %r' % (wanted, text[:2000]))
    refused = run(command + ['-t', 'later', recording], cwd=cwd, timeout=120, check=False)
    reason = refused.stderr.decode(errors='replace')
    if refused.returncode != 2 or 'tavrelview: -t takes start, abs or delta, not "later"' not in reason:
        fail('the viewer answered -t later with %d: %r' % (refused.returncode, reason[:400]))
    say('the installed viewer reads the recording: %d lines' % len(lines))


def check_deb(deb, work):
    deb = os.path.abspath(deb)
    say('apt installs %s' % deb)
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    run(['apt-get', 'install', '-y', '-q', '--no-install-recommends', deb], env=env, timeout=600)
    files = [line for line in run(['dpkg', '-L', 'tavrel']).stdout.decode().splitlines()
             if os.path.isfile(line)]
    for wanted in ('/usr/bin/tavrel', '/usr/bin/tavrelsim', '/usr/bin/tavrelview',
                   '/usr/share/applications/tavrel.desktop', '/usr/share/icons/hicolor/48x48/apps/tavrel.png',
                   '/usr/share/man/man1/tavrel.1.gz', '/usr/share/man/man1/tavrelsim.1.gz',
                   '/usr/share/man/man1/tavrelview.1.gz', '/usr/share/doc/tavrel/README.md',
                   '/usr/share/doc/tavrel/copyright'):
        if wanted not in files:
            fail('%s is not installed' % wanted)
    pages = {
        'tavrel': ['tavrel - diagnostic terminal for Pondra weighing controllers', '--list', '-r '],
        'tavrelsim': ['--play', '--speed'],
        'tavrelview': ['tavrelview - print a recording of a Tavrel session', '-t start|abs|delta'],
    }
    for name, wanted in pages.items():
        page = run(['man', '-P', 'cat', name], env=dict(os.environ, MANWIDTH='80')).stdout.decode()
        # (man marks hyphens it may break at; the text is compared without them.)
        plain = page.replace('\u2010', '-')
        missing = [w for w in wanted if w not in plain]
        if missing:
            fail('man %s has no %s: %r' % (name, missing, page[:400]))
        say('man %s renders (%d lines)' % (name, len(page.splitlines())))
    entry = open('/usr/share/applications/tavrel.desktop').read()
    if not re.search(r'^Exec=.*tavrel --list', entry, re.M) or not re.search(r'^Terminal=true$', entry, re.M):
        fail('the desktop entry does not show the port list: %r' % entry)
    shown = run(['sh', '-c', re.search(r'^Exec=sh -c "(.*)"$', entry, re.M).group(1)], input=b'\n',
                env={k: v for k, v in os.environ.items() if k != 'DISPLAY'})
    if b'Press Enter to close' not in shown.stdout:
        fail('the desktop entry printed %r' % shown.stdout[-400:])
    say('the desktop entry shows the port list in a terminal')
    listing = run(['tavrel', '--list'], env={k: v for k, v in os.environ.items() if k != 'DISPLAY'})
    say('tavrel --list: exit 0, %d ports' % len(listing.stdout.splitlines()))

    simulator = Simulator('/usr/bin/tavrelsim')
    try:
        recording, cwd = session('/usr/bin/tavrel', [simulator.pty], work, wine=False)
    finally:
        simulator.stop()
    check_viewer(['/usr/bin/tavrelview'], recording, cwd)

    say('apt removes the package')
    run(['apt-get', 'remove', '-y', '-q', 'tavrel'], env=env, timeout=600)
    left = [f for f in files if os.path.exists(f)]
    if left:
        fail('left behind: %s' % left)
    if run(['dpkg', '-s', 'tavrel'], check=False).returncode == 0:
        fail('dpkg still knows tavrel')
    say('removed cleanly')


def read_shortcut(path):
    """What a .lnk file holds (the Shell Link format): the target's path,
    the arguments and the working folder."""
    import struct
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) < 76 or struct.unpack_from('<I', data, 0)[0] != 0x4C:
        fail('%s is not a shortcut' % path)
    flags = struct.unpack_from('<I', data, 20)[0]
    at = 76
    if flags & 0x1:  # HasLinkTargetIDList
        at += 2 + struct.unpack_from('<H', data, at)[0]
    target = ''
    if flags & 0x2:  # HasLinkInfo
        size, header, info_flags, _, base = struct.unpack_from('<IIIII', data, at)
        suffix = struct.unpack_from('<I', data, at + 24)[0]
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            target = data[at + base:data.index(b'\0', at + base)].decode('latin-1')
            target += data[at + suffix:data.index(b'\0', at + suffix)].decode('latin-1')
        at += size
    unicode = bool(flags & 0x80)
    fields = {}
    for bit, name in ((0x4, 'name'), (0x8, 'relative'), (0x10, 'folder'), (0x20, 'arguments'), (0x40, 'icon')):
        if flags & bit:
            count = struct.unpack_from('<H', data, at)[0]
            width = 2 if unicode else 1
            raw = data[at + 2:at + 2 + count * width]
            # (Wine counts the string's terminating NUL in.)
            fields[name] = raw.decode('utf-16-le' if unicode else 'latin-1').rstrip('\0')
            at += 2 + count * width
    return target, fields.get('arguments', ''), fields.get('folder', '')


def check_shortcuts(menu):
    """Every shortcut starts in the user's Documents folder (Program Files is
    not the user's to write, and Tavrel makes its data folder where it
    starts); the help entry runs Tavrel.exe /L, the port list."""
    wanted = {
        'Tavrel (help and serial ports).lnk': ('\\Tavrel\\Tavrel.exe', '/L'),
        'Tavrel controller simulator.lnk': ('\\cmd.exe', '/k "'),
        'Start here.lnk': ('\\Tavrel\\START-HERE.txt', ''),
        'README.lnk': ('\\Tavrel\\README.txt', ''),
        'Uninstall Tavrel.lnk': ('\\Tavrel\\Uninstall.exe', ''),
    }
    for name, (ending, arguments) in wanted.items():
        path = os.path.join(menu, name)
        if not os.path.exists(path):
            fail('no shortcut %s' % name)
        target, given, folder = read_shortcut(path)
        if not target.lower().endswith(ending.lower()) or not given.startswith(arguments):
            fail('%s runs %r %r' % (name, target, given))
        if arguments == '' and given:
            fail('%s runs %r with %r' % (name, target, given))
        if folder != '%USERPROFILE%\\Documents':
            fail('%s starts in %r' % (name, folder))
    say('shortcuts start in %USERPROFILE%\\Documents; the help entry runs Tavrel.exe /L')


def check_help_shortcut(menu):
    """The help entry opened as a user opens it (wine's start, which reads
    the shortcut): Tavrel's window with the serial ports."""
    env = dict(os.environ, DISPLAY=':%d' % options.display, WINEDEBUG='-all')
    link = run(['winepath', '-w', os.path.join(menu, 'Tavrel (help and serial ports).lnk')], env=env,
               timeout=120).stdout.decode().strip()
    # (What start starts keeps its standard streams: none are taken here.)
    subprocess.run([WINE, 'start', link], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=True)

    def shown():
        found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^Tavrel: serial ports$'], env=env,
                               capture_output=True, text=True, timeout=30).stdout.split()
        return found or None
    e2e.wait_for(shown, 60, 0.2, 'the port list from the help shortcut')
    # The list waits for a key; nothing else of the prefix runs just now.
    run(['wineserver', '-k'], env=env, check=False, timeout=120)
    run(['wineserver', '-w'], env=env, check=False, timeout=120)
    say('the help shortcut shows the serial ports')


def wine_reg(*args, check=False):
    return run([WINE, 'reg'] + list(args), check=check, timeout=120)


def check_installer(installer, work):
    prefix = os.environ['WINEPREFIX']
    env = dict(os.environ, WINEDEBUG='-all')
    e2e.prepare_wine()
    say('the installer runs silently: %s /S' % installer)
    run([WINE, os.path.abspath(installer), '/S'], env=env, timeout=300)
    run(['wineserver', '-w'], env=env, timeout=300, check=False)
    folder = os.path.join(prefix, 'drive_c', 'Program Files', 'Tavrel')
    installed = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if installed != ['README.txt', 'START-HERE.txt', 'Tavrel.exe', 'TavrelSim.exe', 'TavrelView.exe', 'Uninstall.exe']:
        fail('Program Files\\Tavrel holds %s' % installed)
    menus = glob.glob(os.path.join(prefix, 'drive_c', '*', 'Microsoft', 'Windows', 'Start Menu', 'Programs', 'Tavrel'))
    menus += glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming', 'Microsoft', 'Windows',
                                    'Start Menu', 'Programs', 'Tavrel'))
    if not menus:
        fail('no Start-menu folder')
    shortcuts = sorted(os.listdir(menus[0]))
    say('Start menu: %s' % ', '.join(shortcuts))
    if not any(s.startswith('Tavrel (help') for s in shortcuts) or not any('simulator' in s for s in shortcuts):
        fail('Start-menu shortcuts: %s' % shortcuts)
    check_shortcuts(menus[0])
    check_help_shortcut(menus[0])
    uninstall_key = 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavrel'
    entry = wine_reg('query', uninstall_key, '/reg:64').stdout.decode(errors='replace')
    if 'Uninstall.exe' not in entry or 'Tavrel 6.11r02' not in entry:
        fail('Add/Remove Programs entry: %r' % entry)
    state_key = 'HKLM\\SOFTWARE\\Brevant\\Pondra\\Tavrel'
    if wine_reg('query', state_key, '/reg:64').returncode != 0:
        fail('the state-data key was not prepared')
    say('installed: %s; uninstall entry and state-data key present' % ', '.join(installed))

    link = os.path.join(prefix, 'dosdevices', 'com%d' % COM)
    if os.path.lexists(link):
        os.remove(link)
    simulator = Simulator(options.simulator, link)
    try:
        recording, cwd = session(os.path.join(folder, 'Tavrel.exe'), [str(COM)], work, wine=True)
    finally:
        simulator.stop()
        if os.path.lexists(link):
            os.remove(link)
    check_viewer([WINE, os.path.join(folder, 'TavrelView.exe')], recording, cwd)

    # A state text for the uninstaller to leave alone.
    wine_reg('add', state_key, '/v', 'StateData', '/d', 'kept', '/f', '/reg:64', check=True)
    say('the uninstaller runs silently')
    run([WINE, os.path.join(folder, 'Uninstall.exe'), '/S'], env=env, timeout=300)
    # The uninstaller runs from a copy of itself: wait for it to finish.
    e2e.wait_for(lambda: not os.path.exists(folder), 120, 0.5, 'the program folder to go')
    run(['wineserver', '-w'], env=env, timeout=300, check=False)
    if os.path.exists(menus[0]):
        fail('the Start-menu folder is still there: %s' % os.listdir(menus[0]))
    if wine_reg('query', uninstall_key, '/reg:64').returncode == 0:
        fail('the Add/Remove Programs entry is still there')
    kept = wine_reg('query', state_key, '/v', 'StateData', '/reg:64').stdout.decode(errors='replace')
    if 'kept' not in kept:
        fail('the uninstaller took the state data: %r' % kept)
    wine_reg('delete', state_key, '/v', 'StateData', '/f', '/reg:64')
    say('uninstalled: program folder, shortcuts and entry gone, state data kept')


def main():
    display = e2e.Display(options.display)
    display.start()
    work = tempfile.mkdtemp(prefix='check_install-')
    try:
        if options.deb:
            check_deb(options.deb, work)
        else:
            check_installer(options.installer, work)
    finally:
        display.stop()
        shutil.rmtree(work, ignore_errors=True)
    say('passed')


if __name__ == '__main__':
    main()
