"""The CRC-16 of Modbus RTU for the frames the tests and the fuzz corpus
make: the two bytes a frame ends with, low-order byte first."""


def modbus_crc(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])
