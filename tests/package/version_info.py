#!/usr/bin/env python3
"""Reads the version resource back from Windows programs, as Explorer's
properties show it, and checks it:

  version_info.py --expect-version 6.11r02 Tavrel.exe TavrelSim.exe

prints each program's StringFileInfo values and its icon count; fails when
the product name is not Tavrel, the versions are not the banner's, a
description is missing or there is no icon."""
import argparse
import struct
import sys


def align(offset):
    return (offset + 3) & ~3


def read_block(data, offset):
    """One VS_VERSIONINFO-style block: (length, value length, type, key,
    value offset, end)."""
    length, value_length, kind = struct.unpack_from('<HHH', data, offset)
    key_end = data.index(b'\0\0', offset + 6)
    while (key_end - (offset + 6)) % 2:
        key_end = data.index(b'\0\0', key_end + 1)
    key = data[offset + 6:key_end].decode('utf-16-le')
    return length, value_length, kind, key, align(key_end + 2), offset + length


def string_table(data):
    start = data.find('StringFileInfo'.encode('utf-16-le'))
    if start < 0:
        return {}
    block = start - 6
    _, _, _, _, child, end = read_block(data, block)
    values = {}
    # The StringTable (language and code page) holds the String entries.
    _, _, _, _, entry, table_end = read_block(data, child)
    while entry < table_end:
        length, value_length, _, key, value, _ = read_block(data, entry)
        if length == 0:
            break
        text = data[value:value + 2 * value_length].decode('utf-16-le').rstrip('\0')
        values[key] = text
        entry = align(entry + length)
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--expect-version', required=True)
    parser.add_argument('programs', nargs='+')
    options = parser.parse_args()
    ok = True
    for program in options.programs:
        with open(program, 'rb') as f:
            data = f.read()
        values = string_table(data)
        print('%s:' % program)
        for key in sorted(values):
            print('  %-16s %s' % (key, values[key]))
        wanted = {'ProductName': 'Tavrel', 'FileVersion': options.expect_version,
                  'ProductVersion': options.expect_version}
        for key, value in wanted.items():
            if values.get(key) != value:
                print('  wrong %s: %r, not %r' % (key, values.get(key), value))
                ok = False
        if not values.get('FileDescription'):
            print('  no FileDescription')
            ok = False
        # An icon resource: the PNG or bitmap image of the icon group.
        if b'\x89PNG' not in data and b'\x28\x00\x00\x00\x10\x00\x00\x00\x20\x00\x00\x00' not in data:
            print('  no icon image')
            ok = False
    sys.exit(0 if ok else 1)


if __name__ == '__main__':
    main()
