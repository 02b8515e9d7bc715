#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz driver into fuzz/corpus/<driver>/:
a few small inputs that reach each parser's paths (valid transfers, each
failed check, line and escape commands)."""
import base64
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from modbus_rtu import modbus_crc  # noqa: E402
ESC = b"\x1b"


def payload(width, height, runs, file_type=b"IN", header=12, bpp=16, count=1, table=12, offset=20):
    head = file_type + bytes([header, bpp]) + struct.pack(">IHHHHI", 0, count, table, width, height, offset)
    return head + b"".join(struct.pack(">HB", colour, n) for colour, n in runs)


def framed(data, piece=48):
    lines = [b"#" + base64.b64encode(data[i:i + piece]) + b"\r\n" for i in range(0, len(data), piece)]
    return b"screen h\r\n" + b"".join(lines) + b"done\r\n"


SMALL = payload(4, 3, [(0x001F, 5), (0x07E0, 4), (0xF800, 3)])
SEEDS = {
    "screenshot": {
        # Even first byte: the stream as it stands; odd: the payload, framed
        # by the driver.
        "valid_stream": b"\x00" + framed(SMALL),
        "valid_payload": b"\x21" + SMALL,
        "empty_picture": b"\x01" + payload(0, 0, []),
        "overshoot": b"\x03" + payload(2, 2, [(0xFFFF, 5)]),
        "short": b"\x05" + payload(10, 10, [(0x1234, 7)]),
        "file_type": b"\x07" + payload(1, 1, [(0, 1)], file_type=b"NI"),
        "too_big": b"\x09" + payload(800, 417, [(0, 255)]),
        "count_zero": b"\x0b" + payload(1, 1, [(5, 0), (6, 1)]),
        "bad_base64": b"\x00" + b"x\r#QUJD\r#\r#QUI\r#SU4MEAAAAAAAAQAMAAEAAQAAABT/\r\n\r",
    },
    "receive": {
        "text_and_controls": b"hello \x00\x07\x19\x1a world\r\n\x1b[31mred\x1b[0m\r",
        "line_commands": b"#LOGON run1 x\rline\r#csvon data.txt\rrow\r#LOGOFF\r#CSVOFF\r",
        "escapes": ESC + b"T" + ESC + b"G0.5,0.25,2\r" + ESC + b"L\x04test" + ESC + b"L\x00" + ESC + b"a" + ESC + b"t",
        "screenshot": ESC + b"S" + framed(SMALL),
        "screenshot_lower": ESC + b"s" + framed(payload(1, 1, [(1, 1)])),
        "csv": ESC + b"Clog\r1;2\r3;4\r\n" + ESC + b"after\r",
        "csv_hostile": ESC + b"C../up\rtext" + ESC + ESC + b"c\rempty" + ESC,
        "binary": ESC + b"F\x05b.bin\x03abc\x02de\x00" + ESC + b"f\x00\x01z\x00",
        "binary_hostile": ESC + b"F\x09../escape\x02ab\x00" + ESC + b"F\x04/tmp\x01a\x00",
        "state": ESC + b'$"ABC"P' + ESC + b"$G" + ESC + b"$P" + ESC + b"$M" + ESC + b"$p",
        "state_unclosed": ESC + b'$"0123456789012345678901234567890123"P',
    },
    "state": {
        "put_get": b'"ABC"P$G',
        "delete": b"P$G",
        "long": b'"0123456789012345678901234567"P',
        "unclosed": b'"01234567890123456789012345678901234',
        "others": b"M$p$1G$\"x\"G",
    },
    "base64": {
        "text": b"QUJDRA==",
        "pad": b"QQ==QUI=",
        "odd": b"QUJ",
        "outside": b"!!!!@@@@",
        "header": base64.b64encode(SMALL),
    },
    "term": {
        "text": b"\x50\x20hello\r\nworld\x1b[2J\x1b[1;1H\x1b[31;42mcolour\x1b[0m",
        "utf8": b"\x28\x08\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80 wrap wrap wrap wrap",
        "resize": b"\x10\x04abc\xfe\x05defgh\x1b[10C\x1b[K\x08\t\x0c",
    },
}

# The Telnet codec: the first byte is the piece size (low 7 bits, plus one)
# and whether the line settings were asked for (bit 7).
IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254


def answer(code, *value):
    return bytes([IAC, SB, 44, code + 100, *value, IAC, SE])


SEEDS["telnet"] = {
    "ser2net_opening": b"\x83" + bytes([IAC, WILL, 3, IAC, WILL, 1, IAC, DONT, 1, IAC, DO, 0, IAC, WILL, 0, IAC, DO, 44])
    + answer(1, 0, 0, 0x25, 0x80) + answer(2, 8) + answer(3, 1) + answer(4, 1) + answer(5, 1) + answer(5, 11)
    + b"Pondra W-200 ready\r\n",
    "doubled": b"\x01" + bytes([0x41, IAC, IAC, 0x42, IAC, 241, 0x43]),
    "notify": b"\x05" + answer(6, 0x18) + answer(7, 0x30) + b"x",
    "malformed": b"\x00" + bytes([IAC, 0x41, IAC, SB, 44, 106, IAC, WILL, 3, IAC, SB]) + b"y" * 80 + bytes([IAC, SE]),
    "cut": b"\x02" + bytes([IAC, SB, 44, 101, 0, 1]),
}

# The capture reader: the viewer's fixed recording, whole and cut inside a block.
with open(os.path.join(HERE, "..", "tests", "view", "session.pcapng"), "rb") as f:
    RECORDING = f.read()
SEEDS["capture"] = {"session": RECORDING, "cut": RECORDING[:200]}


def framed_rtu(frame):
    return frame + modbus_crc(frame)


def reads(*pieces):
    # The modbus driver's line: per read a length, a time step and the bytes.
    return b"".join(bytes([len(p), 40]) + p for p in pieces)


READ_COILS = framed_rtu(bytes([1, 1, 0, 0, 0, 8]))
SEEDS["modbus"] = {
    "glued": reads(READ_COILS + framed_rtu(bytes([1, 1, 1, 0xAA])), b""),
    "exception": reads(framed_rtu(bytes([1, 3, 0, 0, 0, 1])), b"", framed_rtu(bytes([1, 0x83, 2])), b""),
    "pieces": reads(READ_COILS[:3], READ_COILS[3:], framed_rtu(bytes([1, 0x10, 0, 1, 0, 1, 2, 0, 5]))),
    "device_id": reads(framed_rtu(bytes([1, 0x2B, 0x0E, 1, 1, 0, 0, 1, 0, 2, 65, 66])), b""),
    "noise": reads(b"\xF1\x07" + READ_COILS, b"\x55" * 200, b"\x77" * 100),
}

for driver, seeds in SEEDS.items():
    folder = os.path.join(HERE, "corpus", driver)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
