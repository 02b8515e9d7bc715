// The modbus source (the peer of Tavrel's modbus monitor): frames with a
// quiet gap between them, most with correct CRCs, some not.
#include <cstdio>

#include "SimLink.h"
#include "SimModes.h"
#include "SimPeers.h"
#include "SimScale.h"
#include "libGeneric/CRC16.h"

// Shared state of the modbus source, reset by ModbusStart and advanced by each ModbusTick.
ModbusRecord Modbus;

// The result of the first CRC16Take is discarded; only the accumulator it leaves is used. The
// bytes are then fed in one by one, and the second call's value is appended high byte first.
std::string WithModbusCrc(const std::string &body)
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

// Each int is narrowed to a char, so only its low byte reaches the frame.
static std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Seven items with afterMs 0, since the frame source spaces them by gapMs. With value 1234
// (0x04D2) the read reply body is 01 03 02 04 D2 before its CRC.
std::vector<ModbusItem> ModbusCycle(uint16_t value)
{
    std::vector<ModbusItem> items;
    std::string readRequest = Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
    items.push_back({WithModbusCrc(readRequest), "read request", 0});
    items.push_back({WithModbusCrc(Bytes({0x01, 0x03, 0x02, value >> 8, value & 0xFF})), "read reply", 0});
    std::string write = Bytes({0x01, 0x06, 0x00, 0x01, 0x00, 0x03});
    items.push_back({WithModbusCrc(write), "write request", 0});
    items.push_back({WithModbusCrc(write), "write reply", 0});
    items.push_back({Bytes({0xF1, 0x05}) + WithModbusCrc(Bytes({0x01, 0x03, 0x00, 0x02, 0x00, 0x02})),
                     "frame starting with F1", 0});
    // Bit 3 of byte 3 is flipped after the CRC was computed, so the frame arrives with a CRC that
    // no longer matches.
    std::string corrupted = WithModbusCrc(readRequest);
    corrupted[3] = static_cast<char>(corrupted[3] ^ 0x08);
    items.push_back({corrupted, "corrupted request (CRC error)", 0});
    items.push_back({Bytes({0x55}), "stray byte (CRC error)", 0});
    return items;
}

// The master's pause between a transaction and the next request.
constexpr uint32_t PollMs = 100;
// After the request nobody answers: longer than the monitor's default
// no-reply limit.
constexpr uint32_t SilenceMs = 1100;

// A request's afterMs is how long its slave takes to answer, and a reply's afterMs is the master's
// poll pause. With turnaround 20 the write request is followed by 40 ms of silence before its
// reply.
std::vector<ModbusItem> ModbusLineCycle(uint16_t value, uint32_t turnaroundMs)
{
    std::vector<ModbusItem> items;
    items.push_back({WithModbusCrc(Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x02})), "slave 1 read request", turnaroundMs});
    items.push_back({WithModbusCrc(Bytes({0x01, 0x03, 0x04, value >> 8, value & 0xFF, 0x00, 0x00})), "slave 1 reply",
                     PollMs});
    std::string write = Bytes({0x02, 0x06, 0x00, 0x10, 0x01, 0xF4});
    items.push_back({WithModbusCrc(write), "slave 2 write request", 2 * turnaroundMs});
    items.push_back({WithModbusCrc(write), "slave 2 reply", PollMs});
    items.push_back({WithModbusCrc(Bytes({0x01, 0x03, 0x01, 0x00, 0x00, 0x01})), "slave 1 request of an address it has not",
                     turnaroundMs});
    items.push_back({WithModbusCrc(Bytes({0x01, 0x83, 0x02})), "slave 1 exception 02", PollMs});
    // Sent with no pause: the two frames leave no gap of 3.5 characters.
    items.push_back({WithModbusCrc(Bytes({0x01, 0x01, 0x00, 0x00, 0x00, 0x08})) + WithModbusCrc(Bytes({0x01, 0x01, 0x01, 0x55})),
                     "slave 1 coils request and reply without a gap", PollMs});
    std::string damaged = WithModbusCrc(Bytes({0x01, 0x03, 0x04, value >> 8, value & 0xFF, 0x00, 0x01}));
    // Bit 4 of byte 4, the low byte of the value, is flipped after the CRC, so the reply fails its
    // check.
    damaged[4] = static_cast<char>(damaged[4] ^ 0x10);
    // The read request is sent again so the damaged reply has a request to pair with.
    items.push_back({WithModbusCrc(Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x02})), "slave 1 read request", turnaroundMs});
    items.push_back({damaged, "slave 1 reply damaged on the line (CRC error)", PollMs});
    // The last item's SilenceMs pause ends the cycle with no reply to slave 3.
    items.push_back({WithModbusCrc(Bytes({0x03, 0x04, 0x00, 0x00, 0x00, 0x01})), "slave 3 request (no reply)", SilenceMs});
    return items;
}

void ModbusLineStart(uint32_t cycles, uint32_t turnaroundMs, uint32_t now)
{
    // ModbusStart must come first because it resets the whole record; the gap of 5 it sets is not
    // used on a modbus line, where each item's afterMs sets the pause.
    ModbusStart(cycles, 5, now);
    Modbus.line = true;
    Modbus.turnaroundMs = turnaroundMs;
}

void ModbusStart(uint32_t cycles, uint32_t gapMs, uint32_t now)
{
    // A fresh record has no frames, so the first tick builds cycle 1; the gap has a floor of 5 ms.
    Modbus = ModbusRecord{};
    Modbus.cycles = cycles;
    Modbus.gapMs = gapMs < 5 ? 5 : gapMs;
    // Due at once: the first frame goes out on the first tick once the mode has started.
    Modbus.nextAt = now;
}

void ModbusTick(uint32_t now)
{
    if (!TimeReached(now, Modbus.nextAt)) return;
    // Past the last frame: either the requested number of cycles is done (cycles 0 never ends), or
    // a new cycle is built from the current weight. A net weight of 12345 gives 1234, and a
    // negative net gives 0.
    if (Modbus.index >= Modbus.frames.size()) {
        if (Modbus.cycles && Modbus.cycle >= Modbus.cycles) {
            char why[96];
            snprintf(why, sizeof why, "modbus source ended: %u cycles of %u frames sent", Modbus.cycle,
                     static_cast<unsigned>(Modbus.frames.size()));
            // tell is false because Tavrel's monitor would take the text as line data.
            ModeLeave(why, false);
            return;
        }
        int32_t net = ScaleNet() / 10;
        uint16_t value = static_cast<uint16_t>(net < 0 ? 0 : net);
        Modbus.frames = Modbus.line ? ModbusLineCycle(value, Modbus.turnaroundMs) : ModbusCycle(value);
        Modbus.index = 0;
        ++Modbus.cycle;
    }
    const ModbusItem &item = Modbus.frames[Modbus.index++];
    LinkWrite(item.bytes.data(), static_cast<int>(item.bytes.size()));
    SimReport("modbus: [%s] %s", HexBytes(item.bytes).c_str(), item.label);
    // The next frame is due after the item's own pause on a modbus line, or after the fixed gap
    // otherwise.
    Modbus.nextAt = now + (Modbus.line ? item.afterMs : Modbus.gapMs);
}
