// The modbus source (the peer of Tavrel's modbus monitor): frames with a
// quiet gap between them, most with correct CRCs, some not.
#include <cstdio>

#include "SimLink.h"
#include "SimModes.h"
#include "SimPeers.h"
#include "SimScale.h"
#include "libGeneric/CRC16.h"

ModbusRecord Modbus;

std::string ModbusFrame(const std::string &body)
{
    uint16_t crc = 0;
    CRC16Take(&crc);
    for (char ch : body) CRC16Update(static_cast<uint8_t>(ch), &crc);
    uint16_t value = CRC16Take(&crc);
    // The accumulator holds the CRC with its bytes swapped: its high byte is
    // the one the frame carries first.
    std::string frame = body;
    frame.push_back(static_cast<char>(value >> 8));
    frame.push_back(static_cast<char>(value & 0xFF));
    return frame;
}

static std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::vector<ModbusItem> ModbusCycle(uint16_t value)
{
    std::vector<ModbusItem> items;
    std::string readRequest = Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
    items.push_back({ModbusFrame(readRequest), "read request"});
    items.push_back({ModbusFrame(Bytes({0x01, 0x03, 0x02, value >> 8, value & 0xFF})), "read reply"});
    std::string write = Bytes({0x01, 0x06, 0x00, 0x01, 0x00, 0x03});
    items.push_back({ModbusFrame(write), "write request"});
    items.push_back({ModbusFrame(write), "write reply"});
    items.push_back({Bytes({0xF1, 0x05}) + ModbusFrame(Bytes({0x01, 0x03, 0x00, 0x02, 0x00, 0x02})),
                     "frame starting with F1"});
    std::string corrupted = ModbusFrame(readRequest);
    corrupted[3] = static_cast<char>(corrupted[3] ^ 0x08);
    items.push_back({corrupted, "corrupted request (CRC error)"});
    items.push_back({Bytes({0x55}), "stray byte (CRC error)"});
    return items;
}

void ModbusStart(uint32_t cycles, uint32_t gapMs, uint32_t now)
{
    Modbus = ModbusRecord{};
    Modbus.cycles = cycles;
    Modbus.gapMs = gapMs < 5 ? 5 : gapMs;
    Modbus.nextAt = now;
}

void ModbusTick(uint32_t now)
{
    if (!TimeReached(now, Modbus.nextAt)) return;
    if (Modbus.index >= Modbus.frames.size()) {
        if (Modbus.cycles && Modbus.cycle >= Modbus.cycles) {
            char why[96];
            snprintf(why, sizeof why, "modbus source ended: %u cycles of %u frames sent", Modbus.cycle,
                     static_cast<unsigned>(Modbus.frames.size()));
            ModeLeave(why, false);
            return;
        }
        int32_t net = ScaleNet() / 10;
        Modbus.frames = ModbusCycle(static_cast<uint16_t>(net < 0 ? 0 : net));
        Modbus.index = 0;
        ++Modbus.cycle;
    }
    const ModbusItem &item = Modbus.frames[Modbus.index++];
    LinkWrite(item.bytes.data(), static_cast<int>(item.bytes.size()));
    SimReport("modbus: [%s] %s", HexBytes(item.bytes).c_str(), item.label);
    Modbus.nextAt = now + Modbus.gapMs;
}
