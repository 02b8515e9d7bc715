#!/usr/bin/env python3
"""Writes session.pcapng, the small fixed recording the viewer's golden
texts are made from: a session as Tavrel -R records it (one interface,
microsecond stamps, directions in the packet flags, events as comments).
Run it again only to change the recording; then remake the golden texts."""
import os
import struct

START = 1797154200 * 1000000  # 2026-12-13 09:30:00 UTC


def option(code, value):
    return struct.pack('<HH', code, len(value)) + value + b'\0' * (-len(value) % 4)


def block(kind, body):
    return struct.pack('<II', kind, len(body) + 12) + body + struct.pack('<I', len(body) + 12)


def packet(ms, data=b'', direction=0, comment=None):
    stamp = START + int(ms * 1000)
    body = struct.pack('<IIIII', 0, stamp >> 32, stamp & 0xFFFFFFFF, len(data), len(data))
    body += data + b'\0' * (-len(data) % 4)
    if direction:
        body += option(2, struct.pack('<I', direction))
    if comment:
        body += option(1, comment.encode())
    return block(6, body + b'\0\0\0\0')


RX, TX = 1, 2


def recording(records, description=b'115200 baud, 8 data bits, no parity, 2 stop bits'):
    """The capture file: section, one interface (the port), the packets."""
    section = block(0x0A0D0D0A, struct.pack('<IHHq', 0x1A2B3C4D, 1, 0, -1) + option(4, b'Tavrel') + b'\0\0\0\0')
    interface = block(1, struct.pack('<HHI', 147, 0, 0) + option(2, b'COM3') + option(3, description) +
                      option(8, struct.pack('<Q', 115200)) + option(9, b'\x06') + b'\0\0\0\0')
    return section + interface + b''.join(records)


def main():
    records = [
        packet(0, comment='port opened'),
        packet(12.5, b'Pondra W-2', RX),
        packet(14.25, b'00 ready\r\n', RX),
        packet(1012, b'\x1b[32m  12.345 kg\x1b[0m\r', RX),
        packet(1013, b'\n', RX),
        packet(1500.75, b'k', TX, 'key'),
        packet(1503, b'k\r\n', RX),
        packet(2000, comment='key command Ctrl+Q echo test started'),
        packet(2100, b'\x00\x03\x01\x02\x03', TX, 'key'),
        packet(2104.5, b'\x00\x03\x01\x02\x03', RX, 'key'),
        packet(2300, comment='key command Ctrl+Q echo test ended'),
        packet(3000, b'\x1b$GState\r', RX),
        packet(3001, b'\x1b$Pabc\\def\r', TX),
        packet(4000, b'part1 \x00\x19\x7f\xff', RX),
        packet(4600, b'part2\r\n#LOGON run1\r\n0123456789abcdefXYZ\r', RX),
        packet(5000, comment='port lost: waiting for it to be ready'),
        packet(6500, comment='port reopened'),
        packet(6600, b'\x0c\x1bTafter\r\n', RX),
        packet(7000, comment='session ended'),
    ]
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'session.pcapng'), 'wb') as out:
        out.write(recording(records))


if __name__ == '__main__':
    main()
