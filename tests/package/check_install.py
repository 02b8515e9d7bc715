#!/usr/bin/env python3
"""Installs a built package as a user would, runs a short session of the
installed Tavrel against the controller simulator (the banner, a line
command that opens a save file, a CSV file), and uninstalls it again.

  check_install.py --deb dist/tavrel_V_amd64.deb [--display N]
      apt installs the package on this machine (root), `man tavrel` must
      render, the installed tavrel runs against the installed tavrelsim,
      apt removes the package and every file it brought goes with it.

  check_install.py --installer dist/Tavrel-V-setup.exe --simulator tavrelsim [--display N]
      under wine (WINEPREFIX): the installer runs silently (/S); the
      programs, Start-menu shortcuts, uninstall entry and the users'
      state-data key are there; the installed Tavrel.exe runs against the
      simulator on a pty linked as its COM port; the uninstaller (/S)
      removes what was installed and leaves the state data.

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
    """The installed program on the simulator's line: banner, the
    simulator's greeting, a save file opened by line commands, a CSV file."""
    cwd = os.path.join(work, 'run')
    os.makedirs(cwd, exist_ok=True)
    env = dict(os.environ, DISPLAY=':%d' % options.display, PONDRAREGISTRY=os.path.join(work, 'registry'))
    e2e.PROGRAM = program
    tavrel = e2e.Tavrel(None, args, None, env, cwd, wine=wine)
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


def check_deb(deb, work):
    deb = os.path.abspath(deb)
    say('apt installs %s' % deb)
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    run(['apt-get', 'install', '-y', '-q', '--no-install-recommends', deb], env=env, timeout=600)
    files = [line for line in run(['dpkg', '-L', 'tavrel']).stdout.decode().splitlines()
             if os.path.isfile(line)]
    for wanted in ('/usr/bin/tavrel', '/usr/bin/tavrelsim', '/usr/share/applications/tavrel.desktop',
                   '/usr/share/icons/hicolor/48x48/apps/tavrel.png', '/usr/share/man/man1/tavrel.1.gz',
                   '/usr/share/man/man1/tavrelsim.1.gz', '/usr/share/doc/tavrel/README.md',
                   '/usr/share/doc/tavrel/copyright'):
        if wanted not in files:
            fail('%s is not installed' % wanted)
    page = run(['man', '-P', 'cat', 'tavrel'], env=dict(os.environ, MANWIDTH='80')).stdout.decode()
    if 'tavrel - diagnostic terminal for Pondra weighing controllers' not in page or '--list' not in page:
        fail('man tavrel rendered %r' % page[:400])
    say('man tavrel renders (%d lines)' % len(page.splitlines()))
    listing = run(['tavrel', '--list'], env={k: v for k, v in os.environ.items() if k != 'DISPLAY'})
    say('tavrel --list: exit 0, %d ports' % len(listing.stdout.splitlines()))

    simulator = Simulator('/usr/bin/tavrelsim')
    try:
        session('/usr/bin/tavrel', [simulator.pty], work, wine=False)
    finally:
        simulator.stop()

    say('apt removes the package')
    run(['apt-get', 'remove', '-y', '-q', 'tavrel'], env=env, timeout=600)
    left = [f for f in files if os.path.exists(f)]
    if left:
        fail('left behind: %s' % left)
    if run(['dpkg', '-s', 'tavrel'], check=False).returncode == 0:
        fail('dpkg still knows tavrel')
    say('removed cleanly')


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
    if installed != ['README.txt', 'START-HERE.txt', 'Tavrel.exe', 'TavrelSim.exe', 'Uninstall.exe']:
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
        session(os.path.join(folder, 'Tavrel.exe'), [str(COM)], work, wine=True)
    finally:
        simulator.stop()
        if os.path.lexists(link):
            os.remove(link)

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
