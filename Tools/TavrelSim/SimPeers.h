// The peers of Tavrel's comm-port tests. The echo packet: a 2-byte header
// holding the length L (high byte first), then L data bytes s, s+1, ...
// (modulo 256); test k has L = (k mod size) + 1 and s = k mod 256.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int EchoPacketMax = 1000;

// ---- the packet format
int EchoPacketLength(uint32_t k, int size);
std::string EchoPacket(uint32_t k, int size);

// ---- echo server: sends every packet back, header included
enum EchoFault : uint8_t { EchoFaultNone, EchoFaultCorrupt, EchoFaultDrop };

struct EchoServerRecord {
    EchoFault fault;
    uint32_t faultPacket;  // the packet (counted from 1) that gets the fault
    uint8_t packet[2 + EchoPacketMax];
    int have;              // bytes of the packet so far
    uint32_t lastByte;     // tick of the last byte
    uint32_t packets;      // packets echoed since the start
    uint32_t since;        // tick of the start or of the last packet
};
extern EchoServerRecord EchoServer;

void EchoServerStart(EchoFault fault, uint32_t faultPacket, uint32_t now);
// What goes back for a packet: the packet itself, or with the fault of its
// number: corrupt flips the middle data byte, drop leaves out the last byte.
std::string EchoServerReply(const uint8_t *packet, int count, EchoFault fault);
void EchoServerBytes(const uint8_t *bytes, int count, uint32_t now);
void EchoServerTick(uint32_t now);

// ---- echo-test client: sends packets and checks what comes back
struct EchoClientRecord {
    int size;              // packet size, 1 to 1000
    uint32_t delayMs;      // pause after each echo
    uint32_t limit;        // packets to run, 0 for no end
    uint32_t k;            // the test number of the packet out
    std::string out;       // that packet
    std::string got;       // its echo so far
    bool waiting;
    bool echoSeen;         // an echo has come back since the start
    uint32_t sentAt;
    uint32_t nextAt;
    uint32_t firstTry;     // tick of the first packet not answered yet
    uint32_t good;
    uint32_t bad;
};
extern EchoClientRecord EchoClient;

void EchoClientStart(int size, uint32_t delayMs, uint32_t limit, uint32_t now);
// Compares an echo with the packet sent: -1 when equal and whole, else the
// first position that differs (the length of the shorter when one ends).
int EchoCompare(const std::string &sent, const std::string &got);
void EchoClientBytes(const uint8_t *bytes, int count, uint32_t now);
void EchoClientTick(uint32_t now);

// ---- steady sender: text at a chosen rate in bytes per second
struct SenderRecord {
    uint32_t rate;
    uint32_t seconds;      // 0 for no end
    uint32_t startedAt;
    uint64_t sent;
    uint32_t lastReport;
};
extern SenderRecord Sender;

void SenderStart(uint32_t rate, uint32_t seconds, uint32_t now);
// The stream's bytes from `offset` on: lines of 64 characters ended by CR LF.
std::string SenderText(uint64_t offset, int count);
void SenderTick(uint32_t now);

// ---- modbus source
// The frame with its CRC-16/MODBUS, low-order byte first.
std::string WithModbusCrc(const std::string &body);
struct ModbusItem {
    std::string bytes;
    const char *label;
    uint32_t afterMs;  // the modbus line: the pause before the next item
};
// One cycle: read request and reply with the value, write request and
// reply, a frame that starts with F1 (its CRC covers the bytes after the
// first two), a request with a corrupted byte, a stray byte.
std::vector<ModbusItem> ModbusCycle(uint16_t value);

// One cycle of a modbus line, a master polling three slaves that answer
// after `turnaroundMs`: slave 1 reads registers and answers, slave 2 writes
// and answers after twice the turnaround, slave 1 gets an address it does
// not have and answers with exception 02, slave 3 never answers, slave 1's
// answer comes right after its request (too short a gap), and one answer
// is damaged on the line (a CRC error). The last pause outlasts the
// monitor's no-reply limit.
std::vector<ModbusItem> ModbusLineCycle(uint16_t value, uint32_t turnaroundMs);

struct ModbusRecord {
    bool line;             // a modbus line rather than the frame source
    uint32_t turnaroundMs; // the line's slaves
    uint32_t cycles;       // 0 for no end
    uint32_t gapMs;        // between frames
    uint32_t cycle;
    size_t index;
    uint32_t nextAt;
    std::vector<ModbusItem> frames;
};
extern ModbusRecord Modbus;

void ModbusStart(uint32_t cycles, uint32_t gapMs, uint32_t now);
void ModbusLineStart(uint32_t cycles, uint32_t turnaroundMs, uint32_t now);
void ModbusTick(uint32_t now);

// Hexadecimal pairs separated by spaces, for reports (at most `max` bytes,
// then "...").
std::string HexBytes(const std::string &bytes, size_t max = 48);
