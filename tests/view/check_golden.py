#!/usr/bin/env python3
"""tavrelview's output for the fixed recording session.pcapng, compared
with the golden texts in golden/ (one per set of options), and a damaged
copy of the recording: what comes before the damage, then a message and
status 1; options it does not know and a missing file: status 2. With --update the golden texts are rewritten (look at the diff).
Usage: check_golden.py PROGRAM [--update]"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDING = os.path.join(HERE, 'session.pcapng')
CASES = {
    'default': [],
    'lines': ['-l'],
    'gap_delta_received': ['-g', '500', '-t', 'delta', '-d', 'rx', '-q'],
    'hex_absolute': ['-x', '-t', 'abs', '-l', '-g', '500'],
    'sent': ['-d', 'tx', '-q'],
}


def windows_path(path):
    """The path as the Windows program sees it under wine."""
    return subprocess.run(['winepath', '-w', path], capture_output=True, text=True, timeout=120).stdout.strip()


def run(program, arguments):
    command = [program] + arguments
    if os.environ.get('TAVREL_VIEW_WINE'):
        command = [shutil.which('wine64') or shutil.which('wine'), program] + \
            [windows_path(a) if os.path.isabs(a) else a for a in arguments]
    result = subprocess.run(command, capture_output=True, timeout=240)
    # The Windows program's standard output is in text mode.
    return result.returncode, result.stdout.replace(b'\r\n', b'\n'), result.stderr


def main():
    program = sys.argv[1]
    update = '--update' in sys.argv[2:]
    failures = 0
    for name, options in CASES.items():
        status, out, err = run(program, options + [RECORDING])
        golden = os.path.join(HERE, 'golden', name + '.txt')
        if update:
            with open(golden, 'wb') as f:
                f.write(out)
        with open(golden, 'rb') as f:
            wanted = f.read()
        if status != 0 or out != wanted:
            failures += 1
            print('FAIL %s (%s): status %d %s' % (name, ' '.join(options), status, err.decode(errors='replace')))
            print('--- wanted\n%s--- got\n%s' % (wanted.decode(errors='replace'), out.decode(errors='replace')))
        else:
            print('ok   %s' % name)

    # Cut inside the packet block of "k\r\n": the lines before it, then the reason.
    with open(RECORDING, 'rb') as f:
        data = f.read()
    cut = data.find(b'k\r\n') + 2
    with tempfile.TemporaryDirectory() as folder:
        damaged = os.path.join(folder, 'damaged.pcapng')
        with open(damaged, 'wb') as f:
            f.write(data[:cut])
        status, out, err = run(program, [damaged])
    with open(os.path.join(HERE, 'golden', 'default.txt'), 'rb') as f:
        whole = f.read().split(b'\n')
    expected = b'\n'.join(whole[:7]) + b'\n'  # the header and six packets
    if status != 1 or out != expected or b'damaged recording at byte' not in err:
        failures += 1
        print('FAIL damaged: status %d, stderr %r\n%s' % (status, err, out.decode(errors='replace')))
    else:
        print('ok   damaged')
    # Options it cannot use and a file it cannot read: the reason (what was
    # wrong) on standard error, then the usage; status 2, nothing on standard
    # output.
    refused = [
        (['-t', 'later', RECORDING], 'tavrelview: -t takes start, abs or delta, not "later"'),
        (['-g', '0', RECORDING], 'tavrelview: -g takes a gap in milliseconds from 1 to 86400000, not "0"'),
        (['-g', '5x', RECORDING], 'tavrelview: -g takes a gap in milliseconds from 1 to 86400000, not "5x"'),
        (['-d', 'both', RECORDING], 'tavrelview: -d takes rx or tx, not "both"'),
        ([RECORDING, '-d'], 'tavrelview: -d needs a value'),
        (['-z', RECORDING], 'tavrelview: unknown option "-z"'),
        ([], 'tavrelview: no recording named'),
        ([os.path.join(HERE, 'no such recording.pcapng')], 'tavrelview: cannot read '),
    ]
    for arguments, reason in refused:
        status, out, err = run(program, arguments)
        if status != 2 or out or not err.decode(errors='replace').startswith(reason):
            failures += 1
            print('FAIL %s: status %d, stdout %r, stderr %r' % (' '.join(arguments), status, out[:200], err[:200]))
        else:
            print('ok   refused: %s' % ' '.join(os.path.basename(a) for a in arguments))
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
