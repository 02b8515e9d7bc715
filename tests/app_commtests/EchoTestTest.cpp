// The echo test against peers at the far end of a pty: a correct echo, one
// that corrupts a byte, one that drops bytes.
#include <string>
#include <vector>

#include "CommTestsSupport.h"
#include "Tools/Tavrel/CommTests.h"
#include "platform/Platform.h"
#include "terminal/Term.h"

namespace {

enum class Fault { None, Corrupt, Drop };

struct EchoPeer {
    Fault fault = Fault::None;
    uint32_t faultAt = 0;        // the test number whose echo goes wrong
    int32_t corruptAt = 0;       // the data byte changed
    uint32_t keyAfter = 0;       // push a key after this many echoes (0: never)
    int32_t packetSize = 10;     // what the packets must look like
    std::vector<std::string> problems;
    uint32_t echoed = 0;
};

using EchoPackets = ConsoleTest;

class EchoTestRun : public CommPortTest {
protected:
    // Reads packets and sends them back until the line stays quiet.
    void Echo(EchoPeer *peer)
    {
        for (uint32_t test = 1;; ++test) {
            std::string header = Receive(2, test == 1 ? 5000 : 1500);
            if (header.size() < 2) return;
            int32_t length = (static_cast<uint8_t>(header[0]) << 8) | static_cast<uint8_t>(header[1]);
            std::string data = Receive(length);
            std::string expected = EchoPacket(test, peer->packetSize);
            if (header + data != expected)
                peer->problems.push_back("packet " + std::to_string(test) + ": " + HexPairs(header + data) +
                                         " instead of " + HexPairs(expected));
            if (test == peer->faultAt && peer->fault == Fault::Corrupt) data[peer->corruptAt] = 0x5A;
            if (test == peer->faultAt && peer->fault == Fault::Drop) data.resize(data.size() - 2);
            Send(header + data);
            ++peer->echoed;
            if (test == peer->keyAfter) PushKeys("k");
            if (test == peer->faultAt && peer->fault == Fault::Drop) return;
        }
    }

    void Run(EchoPeer *peer, const std::string &answers)
    {
        PushKeys(answers);
        RunWithPeer(EchoTest, [&] { Echo(peer); });
    }
};

TEST_F(EchoTestRun, CorrectEchoRunsUntilAKey)
{
    // Packet size 1000: the lengths pass 256, so the header's high byte
    // is used too.
    EchoPeer peer;
    peer.packetSize = 1000;
    peer.keyAfter = 250;
    Run(&peer, "1000\r1\r");
    std::string out = Console();
    EXPECT_TRUE(peer.problems.empty()) << peer.problems[0];
    EXPECT_GE(peer.echoed, 250u);
    EXPECT_EQ(out.find("\r\n<<< testing comm port echo >>>\r\nEnter test packet size (1-1000): 1000\r\r\n"
                       "\r\nEnter delay between test packets (1ms-1000ms): 1\r\r\n<<< press any key to stop >>>\r\n"),
              0u)
        << out.substr(0, 300);
    EXPECT_NE(out.find("\r\n<2>\r\n[2]\r\n<3>\r\n[3]"), std::string::npos);
    EXPECT_NE(out.find("\r\n<101>\r\n[101]\r\n100 tests completed\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r\n<201>\r\n[201]\r\n200 tests completed\r\n"), std::string::npos);
    // The start byte wraps: test 256 sends 00 01 02 ... (the peer checks).
    EXPECT_NE(out.find("\r\n<250>\r\n[250]"), std::string::npos);
    EXPECT_EQ(out.find("did not match"), std::string::npos);
    EXPECT_EQ(out.find("error"), std::string::npos);
    EXPECT_TRUE(EndsWith(out, "\r\n<<< resuming >>>\r\n")) << out.substr(out.size() - 100);
    EXPECT_EQ(TakeKeys(), "") << "the stopping key is taken";
}

TEST_F(EchoPackets, LengthsFollowThePacketSize)
{
    struct Case {
        int32_t packetSize;
        std::vector<int32_t> lengths;  // of tests 1, 2, ...
    };
    const Case cases[] = {
        {1, {1, 1, 1, 1}},
        {3, {2, 3, 1, 2, 3, 1}},
        {10, {2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}},
    };
    for (const Case &c : cases) {
        for (size_t k = 0; k < c.lengths.size(); ++k)
            EXPECT_EQ(EchoPacketLength(static_cast<uint32_t>(k + 1), c.packetSize), c.lengths[k])
                << "size " << c.packetSize << " test " << k + 1;
    }
}

TEST_F(EchoTestRun, PacketsOfSizeThreeOverTheLine)
{
    // Over the line: every packet of a run with size 3 as the peer sees it.
    EchoPeer peer;
    peer.packetSize = 3;
    peer.keyAfter = 7;
    Run(&peer, "3\r1\r");
    EXPECT_TRUE(peer.problems.empty()) << peer.problems[0];
    EXPECT_NE(Console().find("\r\n<2>\r\n[2]\r\n<3>\r\n[3]\r\n<1>\r\n[1]\r\n<2>\r\n[2]"), std::string::npos);
}

TEST_F(EchoTestRun, CorruptedByteIsReportedAndTheRunGoesOn)
{
    EchoPeer peer;
    peer.fault = Fault::Corrupt;
    peer.faultAt = 5;  // length 6, data 05 06 07 08 09 0A
    peer.corruptAt = 3;
    peer.keyAfter = 120;
    Run(&peer, "10\r1\r");
    std::string out = Console();
    EXPECT_NE(out.find("\r\n<6>\r\n[6]\r\n<<< data echo did not match >>> at 3 got 5A expected 08\r\n<7>"),
              std::string::npos)
        << out.substr(0, 400);
    EXPECT_EQ(Occurrences(out, "did not match"), 1);
    EXPECT_NE(out.find("\r\n100 tests completed\r\n"), std::string::npos);
    EXPECT_GE(peer.echoed, 120u);
}

TEST_F(EchoTestRun, ShortEchoStopsTheTestWithBothPackets)
{
    EchoPeer peer;
    peer.fault = Fault::Drop;
    peer.faultAt = 7;  // length 8, data 07..0E; two bytes go missing
    uint32_t start = PlatTickCount();
    Run(&peer, "10\r1\r");
    std::string out = Console();
    std::string report = "\r\n<8>\r\n[6]"
                         "\r\n<<< error: transmitted 8 bytes, received 6 bytes >>>"
                         "\r\n<07 08 09 0A 0B 0C 0D 0E>"
                         "\r\n[07 08 09 0A 0B 0C]"
                         "\r\n<<< resuming >>>\r\n";
    EXPECT_TRUE(EndsWith(out, report)) << out.substr(out.size() > 600 ? out.size() - 600 : 0);
    EXPECT_EQ(peer.echoed, 7u);
    // The missing bytes were waited for (a second), and echoes still on
    // the way were swallowed afterwards (another second).
    EXPECT_GE(MillisecondsSince(start), 2000u);
    EXPECT_TRUE(peer.problems.empty()) << peer.problems[0];
}

TEST_F(EchoTestRun, NoEchoAtAllStopsTheFirstTest)
{
    PushKeys("5\r1\r");
    RunWithPeer(EchoTest, [] {});
    std::string out = Console();
    EXPECT_NE(out.find("\r\n<2>\r\n[0]\r\n<<< error: transmitted 2 bytes, received 0 bytes >>>"
                       "\r\n<01 02>\r\n[]\r\n<<< resuming >>>\r\n"),
              std::string::npos)
        << out;
    // What the test sent is at the far end: the header and the data.
    EXPECT_EQ(Receive(4, 500), std::string("\x00\x02\x01\x02", 4));
}

}  // namespace
