// Modbus frames as a pcapng capture that Wireshark decodes without any
// setting: link type 252 (exported PDU), and ahead of each frame the
// exported-PDU tags that name the dissector: tag 12 (protocol name) with
// "mbrtu", padded with zeros to a multiple of four bytes and counted so,
// then the end tag. The tags are big-endian, the blocks little-endian.
#include <cstring>

#include "ViewModbus.h"

static void Put16(std::string *file, uint16_t value)
{
    file->push_back(static_cast<char>(value & 0xFF));
    file->push_back(static_cast<char>(value >> 8));
}

static void Put32(std::string *file, uint32_t value)
{
    Put16(file, static_cast<uint16_t>(value & 0xFFFF));
    Put16(file, static_cast<uint16_t>(value >> 16));
}

// A block: type, total length, body (a multiple of four), total length.
static void Block(std::string *file, uint32_t type, const std::string &body)
{
    Put32(file, type);
    Put32(file, static_cast<uint32_t>(body.size() + 12));
    *file += body;
    Put32(file, static_cast<uint32_t>(body.size() + 12));
}

void ModbusExportStart(std::string *file)
{
    std::string section;
    Put32(&section, 0x1A2B3C4D);  // byte-order magic
    Put16(&section, 1);           // version 1.0
    Put16(&section, 0);
    Put32(&section, 0xFFFFFFFF);  // section length not given
    Put32(&section, 0xFFFFFFFF);
    Block(file, 0x0A0D0D0A, section);
    std::string interface;
    Put16(&interface, ExportedPduLinkType);
    Put16(&interface, 0);
    Put32(&interface, 0);  // no snapshot length; time stamps in microseconds
    Block(file, 1, interface);
}

void ModbusExportFrame(std::string *file, uint64_t micros, const uint8_t *bytes, int32_t count)
{
    static const char name[] = "mbrtu";
    constexpr uint16_t nameTag = 12, padded = (sizeof name - 1 + 3) / 4 * 4;
    std::string data;
    data.push_back(0);
    data.push_back(static_cast<char>(nameTag));
    data.push_back(0);
    data.push_back(static_cast<char>(padded));
    data.append(name, sizeof name - 1);
    data.append(padded - (sizeof name - 1), '\0');
    data.append(4, '\0');  // end tag, length 0
    if (count > 0) data.append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(count));
    std::string packet;
    Put32(&packet, 0);  // interface
    Put32(&packet, static_cast<uint32_t>(micros >> 32));
    Put32(&packet, static_cast<uint32_t>(micros & 0xFFFFFFFF));
    Put32(&packet, static_cast<uint32_t>(data.size()));
    Put32(&packet, static_cast<uint32_t>(data.size()));
    packet += data;
    packet.append((4 - data.size() % 4) % 4, '\0');
    Block(file, 6, packet);
}
