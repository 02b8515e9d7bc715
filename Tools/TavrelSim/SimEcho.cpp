// The echo packet and the echo server (the peer of Tavrel's echo test).
#include <cstdio>

#include "SimInput.h"
#include "SimLink.h"
#include "SimModes.h"
#include "SimPeers.h"

// The one packet being gathered and the run's counters, shared by EchoServerBytes, SendBack and
// EchoServerTick; EchoServerStart clears it.
EchoServerRecord EchoServer;

// A packet part-way that gets no further byte for this long is sent back as
// it is: an honest echo of what came.
constexpr uint32_t PartialPacketMs = 500;
// A server started from the menu ends after this long without a packet.
constexpr uint32_t ServerQuietMs = 30000;

// Lengths cycle from 1 to size as k rises: with k=5 and size 4 the length is 5%4+1 = 2. A size
// below 1 makes every packet 1 byte.
int EchoPacketLength(uint32_t k, int size)
{
    if (size < 1) size = 1;
    return static_cast<int>(k % static_cast<uint32_t>(size)) + 1;
}

// A two-byte big-endian length, then that many bytes counting up from the low byte of k and
// wrapping at 256. For example, k=258 and size 10 give length 9, header 00 09, and data 02 03 ...
// 0A.
std::string EchoPacket(uint32_t k, int size)
{
    int length = EchoPacketLength(k, size);
    std::string packet;
    packet.push_back(static_cast<char>(length >> 8));
    packet.push_back(static_cast<char>(length & 0xFF));
    uint8_t s = static_cast<uint8_t>(k);
    for (int i = 0; i < length; ++i) packet.push_back(static_cast<char>(static_cast<uint8_t>(s + i)));
    return packet;
}

std::string HexBytes(const std::string &bytes, size_t max)
{
    std::string out;
    char pair[4];
    for (size_t i = 0; i < bytes.size() && i < max; ++i) {
        // Each byte becomes two upper-case hex digits, with a space before all but the first; four
        // chars hold " XX" and its terminator.
        snprintf(pair, sizeof pair, i ? " %02X" : "%02X", static_cast<uint8_t>(bytes[i]));
        out += pair;
    }
    if (bytes.size() > max) out += " ...";
    return out;
}

void EchoServerStart(EchoFault fault, uint32_t faultPacket, uint32_t now)
{
    // Any partial packet and all counts are dropped. faultPacket is compared with the count after
    // SendBack increments it, so packet numbers start at 1.
    EchoServer = EchoServerRecord{};
    EchoServer.fault = fault;
    EchoServer.faultPacket = faultPacket;
    EchoServer.since = now;
}

std::string EchoServerReply(const uint8_t *packet, int count, EchoFault fault)
{
    std::string reply(reinterpret_cast<const char *>(packet), static_cast<size_t>(count));
    if (fault == EchoFaultCorrupt && count > 2) {
        // The middle data byte, with the header left out, has all its bits flipped: for count 12,
        // at = 2 + 10/2 = 7. Packets of two bytes or fewer are sent back unchanged.
        size_t at = 2 + static_cast<size_t>(count - 2) / 2;
        reply[at] = static_cast<char>(reply[at] ^ 0xFF);
    } else if (fault == EchoFaultDrop && count > 0) {
        reply.pop_back();
    }
    return reply;
}

// Used both for complete packets and for timed-out partial ones. It numbers the packet, picks its
// fault, writes it, then empties the buffer and restarts the quiet timer.
static void SendBack(uint32_t now)
{
    ++EchoServer.packets;
    EchoFault fault = EchoServer.packets == EchoServer.faultPacket ? EchoServer.fault : EchoFaultNone;
    std::string reply = EchoServerReply(EchoServer.packet, EchoServer.have, fault);
    LinkWrite(reply.data(), static_cast<int>(reply.size()));
    if (fault == EchoFaultCorrupt)
        SimReport("echo server: packet %u sent back with its middle data byte flipped", EchoServer.packets);
    else if (fault == EchoFaultDrop)
        SimReport("echo server: packet %u sent back without its last byte", EchoServer.packets);
    else if (EchoServer.packets % 100 == 0)
        SimReport("echo server: %u packets echoed", EchoServer.packets);
    EchoServer.have = 0;
    EchoServer.since = now;
}

static int PacketLength()
{
    // Big-endian: the bytes 03 E8 give 1000.
    return EchoServer.have >= 2 ? (EchoServer.packet[0] << 8 | EchoServer.packet[1]) : 0;
}

void EchoServerBytes(const uint8_t *bytes, int count, uint32_t now)
{
    for (int i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        // A header's high byte is at most 3 (1000 = 03 E8): anything else
        // starting a packet is typed text, such as "stop".
        if (EchoServer.have == 0 && b > 3) {
            // The byte goes to the command parser. A command such as "stop" can leave echo-server
            // mode, and then the rest of the chunk is not read here.
            InputTextByte(b, false, now);
            if (Mode.mode != ModeEchoServer) return;
            continue;
        }
        EchoServer.packet[EchoServer.have++] = b;
        EchoServer.lastByte = now;
        if (EchoServer.have == 2) {
            int length = PacketLength();
            // A length of 0, or one beyond EchoPacketMax, is taken as text. This also keeps every
            // accepted packet within EchoPacketMax data bytes.
            if (length < 1 || length > EchoPacketMax) {
                // Not a header after all: the two bytes were text.
                EchoServer.have = 0;
                // Both bytes are replayed in the order they came, so the typed text reaches the
                // parser whole.
                InputTextByte(EchoServer.packet[0], false, now);
                InputTextByte(EchoServer.packet[1], false, now);
                if (Mode.mode != ModeEchoServer) return;
            }
            continue;
        }
        // A packet is complete once the header and exactly its length of data bytes are in.
        if (EchoServer.have >= 2 && EchoServer.have == 2 + PacketLength()) SendBack(now);
    }
}

void EchoServerTick(uint32_t now)
{
    // Unsigned subtraction keeps the gap right across a tick wrap. After 500 ms without a byte, a
    // partial packet goes back as it stands.
    if (EchoServer.have > 0 && now - EchoServer.lastByte >= PartialPacketMs) {
        SimReport("echo server: packet cut short after %d bytes, sent back as it came", EchoServer.have);
        SendBack(now);
    }
    // since is reset by each SendBack, so this ends a non-persistent server after 30 s with no
    // packet sent back.
    if (!Mode.persistent && now - EchoServer.since >= ServerQuietMs) {
        char why[96];
        snprintf(why, sizeof why, "echo server ended: the line was quiet (%u packets echoed)", EchoServer.packets);
        ModeLeave(why);
    }
}
