// The peers of Tavrel's comm-port tests: the echo packet format, the echo
// server and client on a captured line, the steady sender's pace and the
// modbus frames with their CRCs.
#include <gtest/gtest.h>

#include "libGeneric/Modbus.h"

#include "SimModes.h"
#include "SimPeers.h"
#include "SimScale.h"
#include "SimTestSupport.h"

namespace {

using Peers = SimCaptureTest;

// The packet of test k, built here from the format's own words.
std::string Packet(uint32_t k, int size)
{
    int length = static_cast<int>(k % static_cast<uint32_t>(size)) + 1;
    std::string p = TestBytes({length >> 8, length & 0xFF});
    for (int i = 0; i < length; ++i) p.push_back(static_cast<char>((k + static_cast<uint32_t>(i)) & 0xFF));
    return p;
}

TEST_F(Peers, PacketFormat)
{
    struct Case {
        uint32_t k;
        int size;
        std::string bytes;
    };
    const Case cases[] = {
        {1, 1, TestBytes({0, 1, 0x01})},
        {1, 3, TestBytes({0, 2, 0x01, 0x02})},
        {2, 3, TestBytes({0, 3, 0x02, 0x03, 0x04})},
        {3, 3, TestBytes({0, 1, 0x03})},
        {255, 10, TestBytes({0, 6, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04})},
        {256, 10, TestBytes({0, 7, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06})},
    };
    for (const Case &c : cases) EXPECT_EQ(EchoPacket(c.k, c.size), c.bytes) << c.k << " size " << c.size;
    std::string longest = EchoPacket(999, 1000);
    EXPECT_EQ(longest.substr(0, 2), TestBytes({0x03, 0xE8}));
    EXPECT_EQ(longest, Packet(999, 1000));
    for (uint32_t k = 1; k <= 2000; ++k) ASSERT_EQ(EchoPacket(k, 37), Packet(k, 37)) << k;
}

// Feeds bytes in uneven pieces, as a line delivers them.
void Feed(const std::string &bytes, uint32_t now)
{
    size_t at = 0;
    for (size_t piece = 1; at < bytes.size(); piece = piece % 7 + 1) {
        size_t n = std::min(piece, bytes.size() - at);
        ModeBytes(reinterpret_cast<const uint8_t *>(bytes.data() + at), static_cast<int>(n), now);
        at += n;
    }
}

TEST_F(Peers, EchoServerSendsEveryPacketBackAndFaultsOnlyTheChosenOne)
{
    struct Case {
        EchoFault fault;
        std::string wantThird;  // what packet 3 comes back as
    };
    std::string third = Packet(3, 10);
    std::string flipped = third;
    flipped[2 + 4 / 2] = static_cast<char>(flipped[2 + 4 / 2] ^ 0xFF);
    const Case cases[] = {
        {EchoFaultNone, third},
        {EchoFaultCorrupt, flipped},
        {EchoFaultDrop, third.substr(0, third.size() - 1)},
    };
    for (const Case &c : cases) {
        EchoServerStart(c.fault, 3, 0);
        ModeEnter(ModeEchoServer, true, 0, 0);
        std::string want;
        for (uint32_t k = 1; k <= 120; ++k) {
            Feed(Packet(k, 10), k);
            want += k == 3 ? c.wantThird : Packet(k, 10);
        }
        EXPECT_EQ(Take(), want) << int(c.fault);
        EXPECT_EQ(EchoServer.packets, 120u);
    }
}

TEST_F(Peers, EchoServerTakesTypedStopAndEchoesACutPacketAsItCame)
{
    EchoServerStart(EchoFaultNone, 0, 0);
    ModeEnter(ModeEchoServer, true, 0, 0);
    std::string part = Packet(5, 10).substr(0, 4);
    Feed(part, 100);
    EchoServerTick(400);
    EXPECT_EQ(Take(), "") << "still waiting for the rest";
    EchoServerTick(700);
    EXPECT_EQ(Take(), part);
    // A header above 1000 is not a packet: the bytes are typed text.
    Feed("stop\r", 800);
    EXPECT_EQ(Mode.mode, ModeNormal);
    EXPECT_NE(Take().find("echo server stopped"), std::string::npos);
}

TEST_F(Peers, EchoClientChecksWhatComesBack)
{
    EchoClientStart(4, 0, 0, 0);
    ModeEnter(ModeEchoClient, true, 0, 0);
    uint32_t now = 10;
    for (uint32_t k = 1; k <= 9; ++k) {
        EchoClientTick(now);
        std::string sent = Take();
        ASSERT_EQ(sent, Packet(k, 4)) << k;
        std::string echo = sent;
        if (k == 7) echo[2] = static_cast<char>(echo[2] ^ 1);
        Feed(echo, ++now);
        ++now;
    }
    EXPECT_EQ(EchoClient.good, 8u);
    EXPECT_EQ(EchoClient.bad, 1u);
    // An echo that stops coming ends the run; the command-line client waits
    // for a server again and starts from the first packet.
    EchoClientTick(now);
    EXPECT_EQ(Take(), Packet(10, 4));
    EchoClientTick(now + 3000);
    EXPECT_EQ(EchoClient.good, 0u);
    EchoClientTick(now + 3000 + 2000);
    EXPECT_EQ(Take(), Packet(1, 4));
}

TEST_F(Peers, EchoCompareNamesTheFirstDifference)
{
    EXPECT_EQ(EchoCompare("abc", "abc"), -1);
    EXPECT_EQ(EchoCompare("abc", "abd"), 2);
    EXPECT_EQ(EchoCompare("abc", "ab"), 2);
    EXPECT_EQ(EchoCompare("abc", ""), 0);
}

TEST_F(Peers, SteadySenderKeepsItsRateOnTheClock)
{
    SenderStart(1500, 0, 1000);
    ModeEnter(ModeSender, true, 0, 1000);
    SenderTick(1000);
    EXPECT_EQ(Take().size(), 0u);
    size_t total = 0;
    for (uint32_t t = 1010; t <= 4000; t += 10) {
        SenderTick(t);
        total += Take().size();
        if ((t - 1000) % 1000 == 0) {
            EXPECT_EQ(total, (t - 1000) / 1000 * 1500u);
        }
    }
    // A stream of 64-character lines that runs on across pieces.
    std::string whole = SenderText(0, 640);
    EXPECT_EQ(SenderText(0, 300) + SenderText(300, 340), whole);
    for (size_t line = 0; line < 10; ++line) EXPECT_EQ(whole.substr(line * 64 + 62, 2), "\r\n");
    EXPECT_EQ(whole.find('\x1b'), std::string::npos);
}

TEST_F(Peers, SenderFromTheMenuEndsAfterItsSeconds)
{
    SenderStart(100, 2, 0);
    ModeEnter(ModeSender, false, 0, 0);
    SenderTick(1999);
    EXPECT_EQ(Mode.mode, ModeSender);
    SenderTick(2000);
    EXPECT_EQ(Mode.mode, ModeNormal);
}

TEST_F(Peers, ModbusFramesCarryTheirCrcLowByteFirst)
{
    EXPECT_EQ(WithModbusCrc(TestBytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x01})),
              TestBytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    std::vector<ModbusItem> cycle = ModbusCycle(1234);
    ASSERT_EQ(cycle.size(), 7u);
    int good = 0, bad = 0, f1 = 0;
    for (const ModbusItem &item : cycle) {
        // Tavrel's rule: a frame that starts with F1 is checked from its
        // third byte; a frame with its CRC leaves the register at 0.
        bool startsF1 = static_cast<uint8_t>(item.bytes[0]) == 0xF1;
        std::string checked = startsF1 ? item.bytes.substr(2) : item.bytes;
        bool intact = TestCrc16(checked) == 0;
        (intact ? good : bad)++;
        f1 += startsF1 && intact;
    }
    EXPECT_EQ(good, 5);
    EXPECT_EQ(bad, 2);
    EXPECT_EQ(f1, 1);
    EXPECT_EQ(cycle[1].bytes.substr(3, 2), TestBytes({1234 >> 8, 1234 & 0xFF})) << "the value read";
    EXPECT_EQ(cycle[6].bytes.size(), 1u) << "a stray byte";
}

TEST_F(Peers, ModbusSourceSendsOneFramePerGapThenEnds)
{
    ModbusStart(1, 100, 0);
    ModeEnter(ModeModbus, false, 0, 0);
    std::vector<std::string> frames;
    for (uint32_t t = 0; t <= 1000; t += 10) {
        ModbusTick(t);
        std::string sent = Take();
        if (!sent.empty()) frames.push_back(sent);
    }
    // The read reply carries the net weight in tens of grams; nothing follows
    // the last frame (Tavrel's monitor may still be watching the line).
    std::vector<ModbusItem> cycle = ModbusCycle(static_cast<uint16_t>(ScaleNet() / 10));
    ASSERT_EQ(frames.size(), cycle.size());
    for (size_t i = 0; i < cycle.size(); ++i) EXPECT_EQ(frames[i], cycle[i].bytes) << cycle[i].label;
    EXPECT_EQ(Mode.mode, ModeNormal);
}

// The modbus line as Tavrel's analysis sees it: each slave's requests,
// answers, exception, no reply and CRC error, and the gap too short.
void CountFrame(const ModbusFrame *frame, void *context)
{
    ModbusAnalyseFrame(static_cast<ModbusAnalyser *>(context), frame);
}

void KeepLine(const char *line, void *context) { static_cast<std::vector<std::string> *>(context)->push_back(line); }

TEST_F(Peers, ModbusLinePlaysMasterAndSlaves)
{
    ModbusLineStart(2, 20, 0);
    ModeEnter(ModeModbus, false, 0, 0);
    static ModbusFramer framer;
    static ModbusAnalyser analyser;
    std::vector<std::string> lines;
    ModbusFramerStart(&framer, 115200);
    ModbusAnalyserStart(&analyser, 115200, 1000, KeepLine, &lines);
    uint32_t t = 0;
    for (; t <= 10000 && Mode.mode == ModeModbus; ++t) {
        ModbusTick(t);
        std::string sent = Take();
        uint32_t micros = t * 1000;
        ModbusFramerQuiet(&framer, micros, CountFrame, &analyser);
        ModbusAnalyseTime(&analyser, micros);
        if (!sent.empty())
            ModbusFramerPush(&framer, reinterpret_cast<const uint8_t *>(sent.data()), static_cast<int32_t>(sent.size()),
                             micros, CountFrame, &analyser);
    }
    EXPECT_EQ(Mode.mode, ModeNormal) << "two cycles end the line";
    ModbusFramerFlush(&framer, CountFrame, &analyser);
    ModbusAnalyseTime(&analyser, t * 1000 + 2000000);
    ASSERT_EQ(analyser.RowCount, 3);
    const struct {
        uint8_t slave;
        uint32_t requests, answers, noReplies, crcErrors, exceptions02;
    } rows[] = {{1, 8, 6, 2, 2, 2}, {2, 2, 2, 0, 0, 0}, {3, 2, 0, 2, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        const ModbusSlaveRow &row = analyser.Rows[i];
        EXPECT_EQ(row.Slave, rows[i].slave);
        EXPECT_EQ(row.Requests, rows[i].requests) << int(row.Slave);
        EXPECT_EQ(row.Answers, rows[i].answers) << int(row.Slave);
        EXPECT_EQ(row.NoReplies, rows[i].noReplies) << int(row.Slave);
        EXPECT_EQ(row.CrcErrors, rows[i].crcErrors) << int(row.Slave);
        EXPECT_EQ(row.Exceptions[2], rows[i].exceptions02) << int(row.Slave);
    }
    // Slave 1 answers after the turnaround, slave 2 after twice it (an
    // answer starts its length in characters before it is read whole).
    EXPECT_EQ(analyser.Rows[0].Times[0], 20000u - 9 * ModbusCharUs(115200));
    EXPECT_EQ(analyser.Rows[1].Times[0], 40000u - 8 * ModbusCharUs(115200));
    int marks = 0;
    for (const std::string &line : lines) marks += line.rfind("-- gap before this frame", 0) == 0;
    EXPECT_EQ(marks, 2) << "the coils answer right after its request, once a cycle";
}

}  // namespace
