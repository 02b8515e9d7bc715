// Frames for the modbus tests and benchmarks: bytes with their CRC.
#pragma once
#include <cstdint>
#include <vector>

#include "libGeneric/CRC16.h"

// The bytes with their CRC appended, low byte first.
inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> bytes)
{
    uint16_t crc = 0;
    CRC16Take(&crc);
    for (uint8_t b : bytes) CRC16Update(b, &crc);
    uint16_t value = CRC16Take(&crc);
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    return bytes;
}
