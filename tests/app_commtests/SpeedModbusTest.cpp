// The speed test's figures and the modbus monitor's frames, over a pty.
#include <string>

#include "CommTestsSupport.h"
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/Port.h"
#include "platform/Platform.h"
#include "terminal/Console.h"

namespace {

using SpeedTestRun = CommPortTest;
using SpeedLine = ConsoleTest;
using ModbusRun = CommPortTest;
using ModbusFrame = ConsoleTest;
using FailedPort = ConsoleTest;

// The byte count is shown divided by 1000 with three decimals: 12345 gives 12.345 and 1 gives
// 0.001.
TEST_F(SpeedLine, BytesPerSecondShowAsKbytesWithThreeDecimals)
{
    const struct {
        int32_t bytes;
        const char *shown;
    } cases[] = {
        {0, "\r\n0.000 Kbytes/second"},      {1, "\r\n0.001 Kbytes/second"},
        {500, "\r\n0.500 Kbytes/second"},    {1500, "\r\n1.500 Kbytes/second"},
        {12345, "\r\n12.345 Kbytes/second"}, {11520, "\r\n11.520 Kbytes/second"},
        {1000000, "\r\n1000.000 Kbytes/second"},
    };
    // Each case gets a fresh console through its own SetUp and TearDown.
    for (const auto &c : cases) {
        SetUp();
        PutSpeedLine(c.bytes);
        EXPECT_EQ(Console(), c.shown);
        TearDown();
    }
}

TEST_F(SpeedTestRun, WaitingBytesCountInTheFirstSecond)
{
    // 1500 bytes are waiting when the test starts: the first second has
    // them all, the next ones nothing.
    Send(std::string(1500, 'U'));
    // The pause lets the 1500 bytes reach the port before the test starts reading.
    PlatSleepMs(50);
    RunWithPeer(SpeedTest, [&] {
        // Two speed lines are awaited, for up to 10 s, before the stopping key is pushed.
        if (AwaitConsole(" Kbytes/second", 2, 10000)) PushKeys("s");
    });
    std::string out = Console();
    EXPECT_EQ(out.find("\r\n<<< testing comm port speed >>>\r\n<<< press any key to stop >>>\r\n"
                       "\r\n1.500 Kbytes/second\r\n0.000 Kbytes/second"),
              0u)
        << out;
    EXPECT_EQ(Occurrences(out, "1.500"), 1);
    // Every line after the first reads 0.000, because nothing more was sent.
    EXPECT_EQ(Occurrences(out, " Kbytes/second"), Occurrences(out, "0.000 Kbytes/second") + 1);
    EXPECT_TRUE(EndsWith(out, "Kbytes/second\r\n<<< resuming >>>\r\n")) << "the unfinished second is not shown";
    EXPECT_EQ(TakeKeys(), "") << "the stopping key is taken";
}

TEST_F(FailedPort, StopsTheSpeedTest)
{
    // An invalid port makes the first read fail before any speed line is shown.
    PortHandle = InvalidCommPort;
    RunWithPeer(SpeedTest, [] {});
    std::string out = Console();
    EXPECT_NE(out.find(">>>\r\n\r\n<<< failed to read data from comm port >>> "), std::string::npos) << out;
    EXPECT_EQ(out.find("Kbytes/second"), std::string::npos) << out;
    EXPECT_TRUE(EndsWith(out, "\r\n<<< resuming >>>\r\n"));
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

TEST_F(ModbusFrame, ShowsTheFrameAndChecksItsCrc)
{
    const std::string request = Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
    const std::string reply = Bytes({0x01, 0x03, 0x02, 0x12, 0x34});
    const std::string prefix = Bytes({0xF1, 0x07});
    // The largest answer a read of registers has (125 registers), and a
    // frame buffer's worth of noise: the text is made in pieces.
    std::string longest = Bytes({0x01, 0x03, 250});
    for (int i = 0; i < 250; ++i) longest += static_cast<char>(i);
    // 3 header bytes, 250 data bytes and 2 CRC bytes make the 255 bytes of the case below.
    longest += ModbusCrc(longest);
    const struct {
        const char *what;
        std::string frame;
        bool crcError;
    } cases[] = {
        {"request", request + ModbusCrc(request), false},
        {"reply", reply + ModbusCrc(reply), false},
        {"request with a changed byte", Bytes({0x01, 0x03, 0x00, 0x01, 0x00, 0x01}) + ModbusCrc(request), true},
        {"request with its CRC bytes swapped", request + ModbusCrc(request).substr(1) + ModbusCrc(request)[0],
         true},
        {"F1 frame: the two first bytes are not covered", prefix + request + ModbusCrc(request), false},
        {"F1 frame with the CRC over all of it", prefix + request + ModbusCrc(prefix + request), true},
        {"stray byte", Bytes({0x5A}), true},
        {"F1 alone", Bytes({0xF1}), true},
        {"F1 and one byte", Bytes({0xF1, 0x00}), true},
        {"CRC of nothing", ModbusCrc(""), false},
        {"answer of 255 bytes", longest, false},
        {"64 bytes of noise", std::string(64, '\x5A'), true},
        {"65 bytes of noise", std::string(65, '\x5A'), true},
        {"256 bytes of noise", std::string(256, '\xA5'), true},
    };
    for (const auto &c : cases) {
        SetUp();
        ShowModbusFrame(reinterpret_cast<const uint8_t *>(c.frame.data()), static_cast<int32_t>(c.frame.size()));
        // A frame whose CRC does not check is followed by the CRC error line; a valid one by
        // nothing.
        EXPECT_EQ(Console(), "\r\n[" + HexPairs(c.frame) + "]" + (c.crcError ? "\r\n-- CRC error" : "")) << c.what;
        TearDown();
    }
    // For 01 03 00 00 00 01 the CRC bytes are 84 0A, low-order byte first.
    EXPECT_EQ(HexPairs(ModbusCrc(request)), "84 0A");
}

TEST_F(ModbusRun, MonitorSplitsTheLineAtQuietGaps)
{
    const std::string request = Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
    const std::string reply = Bytes({0x01, 0x03, 0x02, 0x00, 0x2A});
    // In order: a valid request, a valid reply, a reply with the F1 prefix (valid), a lone byte,
    // and a changed reply that keeps the old CRC.
    const std::string frames[] = {
        request + ModbusCrc(request),
        reply + ModbusCrc(reply),
        Bytes({0xF1, 0x10}) + reply + ModbusCrc(reply),
        Bytes({0x33}),
        Bytes({0x01, 0x03, 0x02, 0x00, 0x2B}) + ModbusCrc(reply),
    };
    // A burst longer than the frame buffer is shown in two frames.
    const std::string burst(300, '\x77');
    RunWithPeer(ModbusMonitor, [&] {
        if (!AwaitConsole("<<< press any key to stop >>>")) return;
        // Far apart, so that a busy machine cannot run two frames together.
        for (const std::string &frame : frames) {
            Send(frame);
            // 120 ms between frames gives the monitor a quiet gap that ends each one.
            PlatSleepMs(120);
        }
        Send(burst);
        // Seven closing brackets mean the five frames and the two pieces of the burst; the extra
        // 30 ms lets the last CRC error line be written.
        if (AwaitConsole("]", 7, 5000)) PlatSleepMs(30);
        PushKeys("m");
    });
    std::string expected = "\r\n<<< monitoring comm port (modbus) >>>\r\n<<< press any key to stop >>>\r\n";
    expected += "\r\n[" + HexPairs(frames[0]) + "]";
    expected += "\r\n[" + HexPairs(frames[1]) + "]";
    expected += "\r\n[" + HexPairs(frames[2]) + "]";
    expected += "\r\n[33]\r\n-- CRC error";
    expected += "\r\n[" + HexPairs(frames[4]) + "]\r\n-- CRC error";
    // The 300-byte burst is cut after 256 bytes, leaving a second frame of 44 bytes.
    expected += "\r\n[" + HexPairs(burst.substr(0, 256)) + "]\r\n-- CRC error";
    expected += "\r\n[" + HexPairs(burst.substr(256)) + "]\r\n-- CRC error";
    expected += "\r\n<<< resuming >>>\r\n";
    EXPECT_EQ(Console(), expected);
    EXPECT_EQ(TakeKeys(), "") << "the stopping key is taken";
}

}  // namespace
