#!/usr/bin/env python3
"""tavrelview's modbus mode (-m) on a recording of the monitor's reads: the
frames, a request and its answer read together, an exception, a request
without an answer, a damaged frame, each with its analysis and the table;
and the export (-o), which tshark decodes as Modbus RTU with the same slave,
function, exception and pairing as the viewer, frame by frame.
Usage: check_modbus.py PROGRAM"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_session  # noqa: E402
from make_session import RX, packet, recording  # noqa: E402
from check_golden import run, windows_path  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from modbus_rtu import modbus_crc  # noqa: E402


def crc(frame):
    return bytes(frame) + modbus_crc(bytes(frame))


READ_COILS = crc([1, 1, 0, 0, 0, 8])
COILS = crc([1, 1, 1, 0xAA])
READ_REGS = crc([17, 3, 0, 0x6B, 0, 2])
REGS = crc([17, 3, 4, 0x02, 0x2B, 0, 0x64])
WRITE = crc([17, 6, 0, 1, 0, 3])
EXCEPTION = crc([17, 0x86, 2])
DAMAGED = bytes([1, 1, 1, 0xAB]) + COILS[4:]
# 9600 baud: a character is 1.145 ms. Times in milliseconds.
def packets():
    return [
        packet(0, comment='key command Ctrl+B modbus monitor started'),
        packet(100, READ_COILS, RX, 'key'),
        packet(100.5, COILS, RX, 'key'),             # read together: no pause seen
        packet(300, READ_REGS[:5], RX, 'key'),
        packet(306, READ_REGS[5:], RX, 'key'),       # a pause of 2.6 ms inside
        packet(330, REGS, RX, 'key'),
        packet(500, WRITE, RX, 'key'),
        packet(520, EXCEPTION, RX, 'key'),
        packet(600, READ_REGS, RX, 'key'),
        packet(640, crc([17, 0x83, 3]), RX, 'key'),
        packet(700, READ_COILS, RX, 'key'),          # never answered
        packet(1900, READ_COILS, RX, 'key'),
        packet(1920, DAMAGED, RX, 'key'),
        packet(2000, comment='key command Ctrl+B modbus monitor ended'),
    ]
DESCRIPTION = b'9600 baud, 8 data bits, no parity, 1 stop bit'
SHOWN = '''      0.000000 [01 01 00 00 00 08 3D CC]
               -- slave 1 request read coils, address 0, count 8
      0.000500 [01 01 01 AA D1 F7]
               -- gap before this frame 0.000 ms, under 4.007 ms (seen by this PC)
               -- slave 1 response read coils, 1 bytes: AA, after 0.000 ms
      0.206000 [11 03 00 6B 00 02 B7 47]
               -- pause inside this frame 2.565 ms, over 1.717 ms (seen by this PC)
               -- slave 17 request read holding registers, address 107, count 2
      0.230000 [11 03 04 02 2B 00 64 9B A9]
               -- slave 17 response read holding registers, 2 registers: 022B 0064, after 13.695 ms
      0.400000 [11 06 00 01 00 03 9A 9B]
               -- slave 17 request write single register, address 1, value 0003
      0.420000 [11 86 02 C2 64]
               -- slave 17 response write single register, exception 02 illegal data address, after 14.275 ms
      0.500000 [11 03 00 6B 00 02 B7 47]
               -- slave 17 request read holding registers, address 107, count 2
      0.540000 [11 83 03 00 F4]
               -- slave 17 response read holding registers, exception 03 illegal data value, after 34.275 ms
      0.600000 [01 01 00 00 00 08 3D CC]
               -- slave 1 request read coils, address 0, count 8
               -- slave 1 no reply to read coils within 1000 ms
      1.800000 [01 01 00 00 00 08 3D CC]
               -- slave 1 request read coils, address 0, count 8
      1.820000 [01 01 01 AB D1 F7]
               -- CRC error
               -- slave  requests  answers  no reply  CRC errors  response ms min / median / max exceptions
               --     1         3        1         1           1  0.000 / 0.000 / 0.000         -
               --    17         3        3         0           0  13.695 / 14.275 / 34.275      02 x1, 03 x1
'''


def frames_of(shown):
    """Per frame the viewer showed: slave, function, exception, whether a
    response, and the number of the request it answers."""
    frames, last_request = [], {}
    for line in shown.splitlines():
        text = line.strip()
        if text.startswith('[') or ' [' in text:
            frames.append({'bytes': bytes.fromhex(text[text.index('[') + 1:text.index(']')])})
            continue
        if not text.startswith('-- slave ') or 'no reply' in text or not frames:
            continue
        frame = frames[-1]['bytes']
        number = len(frames)
        function = frame[1] & 0x7F
        entry = {'unit': frame[0], 'function': function,
                 'exception': frame[2] if frame[1] & 0x80 else None, 'response': ' response ' in text}
        if entry['response']:
            entry['request'] = last_request.get((frame[0], function))
        else:
            last_request[(frame[0], function)] = number
        frames[-1].update(entry)
    return frames


def check_follow(program, folder):
    """-f: the lines come while the recording grows, the same as from the
    whole recording, and the viewer ends with the session."""
    # Stamped a minute ahead: the viewer's own clock, which ends a frame or
    # a request's wait when the recording stays quiet, keeps out of it.
    make_session.START = int(time.time() * 1000000) + 60000000
    path = os.path.join(folder, 'growing.pcapng')
    whole = recording(packets() + [packet(2100, comment='session ended')], DESCRIPTION)
    cut = len(recording(packets()[:5], DESCRIPTION))
    with open(path, 'wb') as f:
        f.write(whole[:cut - 7])  # the last block is still being written
    command = [program, '-f', '-m', path]
    if os.environ.get('TAVREL_VIEW_WINE'):
        command = [shutil.which('wine64') or shutil.which('wine'), program, '-f', '-m', windows_path(path)]
    viewer = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    shown = b''
    try:
        limit = time.monotonic() + 60
        while b'response read coils' not in shown and time.monotonic() < limit:
            ready, _, _ = select.select([viewer.stdout], [], [], 1)
            if ready:
                shown += os.read(viewer.stdout.fileno(), 65536)
        if b'response read coils' not in shown:
            print('FAIL follow: the first frames did not come while the recording grew: %r' % shown)
            return 1
        with open(path, 'ab') as f:
            f.write(whole[cut - 7:])
        rest, err = viewer.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        viewer.kill()
        print('FAIL follow: the viewer did not end with the session')
        return 1
    shown = (shown + rest).replace(b'\r\n', b'\n').decode(errors='replace')
    if viewer.returncode != 0 or shown != SHOWN:
        print('FAIL follow: status %d %s' % (viewer.returncode, err.decode(errors='replace')))
        print('--- wanted\n%s--- got\n%s' % (SHOWN, shown))
        return 1
    return 0


def main():
    program = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'modbus.pcapng')
        with open(path, 'wb') as f:
            f.write(recording(packets(), DESCRIPTION))
        exported = os.path.join(folder, 'frames.pcapng')
        status, out, err = run(program, ['-m', '-n', '1000', '-o', exported, path])
        shown = out.decode(errors='replace')
        if status != 0 or shown != SHOWN:
            failures += 1
            print('FAIL viewer lines: status %d %s' % (status, err.decode(errors='replace')))
            print('--- wanted\n%s--- got\n%s' % (SHOWN, shown))
        tshark = shutil.which('tshark')
        if not tshark:
            print('tshark not installed: the export is not checked')
            return 1 if failures else 0
        fields = ['frame.number', 'mbrtu.unit_id', 'modbus.func_code', 'modbus.exception_code',
                  'modbus.request_frame', '_ws.col.Info']
        command = [tshark, '-r', exported, '-T', 'fields', '-E', 'separator=|']
        for field in fields:
            command += ['-e', field]
        result = subprocess.run(command, capture_output=True, text=True, timeout=120)
        rows = [line.split('|') for line in result.stdout.splitlines()]
        frames = frames_of(shown)
        if result.returncode != 0 or len(rows) != len(frames):
            failures += 1
            print('FAIL tshark: status %d, %d packets for %d frames %s' %
                  (result.returncode, len(rows), len(frames), result.stderr))
        for row, frame in zip(rows, frames):
            if 'unit' not in frame:
                continue  # a damaged frame: no analysis to compare
            want = [str(frame['unit']), str(frame['function']),
                    '' if frame['exception'] is None else str(frame['exception']),
                    str(frame['request']) if frame.get('request') else '']
            # Wireshark cannot tell a request of 05 or 06 from its answer
            # (they have the same shape) on a serial line, and names no
            # request for an exception: there it pairs nothing to compare.
            if frame['function'] in (5, 6) or frame['exception'] is not None:
                want[3] = row[4]
            if row[1:5] != want:
                failures += 1
                print('FAIL tshark frame %s: %s, the viewer: %s' % (row[0], row[1:5], want))
        failures += check_follow(program, folder)
    print('modbus view: %s' % ('%d failures' % failures if failures else 'ok'))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
