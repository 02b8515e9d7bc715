// The echo server against a pty whose far end plays an echo-test client.
#include <string>

#include "CommTestsSupport.h"
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/Keys.h"
#include "Tools/Tavrel/Port.h"
#include "platform/Platform.h"

namespace {

using EchoServerRun = CommPortTest;

// Every byte value, the line's control characters among them.
std::string AllBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST_F(EchoServerRun, PacketsComeBackByteForByteAndTheKeyStaysQueued)
{
    const std::string small = EchoPacket(4, 10);  // 00 05 04 05 06 07 08
    // The header 01 00 gives a data length of 256, which AllBytes supplies exactly, so the
    // length's high byte is used and every byte value, control characters included, must come back
    // unchanged.
    const std::string large = std::string("\x01\x00", 2) + AllBytes();
    std::string echoes[2];
    // 19 is under the 20 ms minimum, so the gap prompt is asked a second time and 20 is taken; the
    // console check below expects both prompts.
    PushKeys("19\r20\r");
    RunWithPeer(EchoServer, [&] {
        // The prompt has been answered once the server says so.
        if (!AwaitConsole("<<< press any key to stop >>>")) return;
        Send(small);
        // Each echo is awaited before the next packet goes out, so the two packets are never on
        // the line together.
        echoes[0] = Receive(static_cast<int>(small.size()));
        Send(large);
        echoes[1] = Receive(static_cast<int>(large.size()));
        // The stopping key is pushed only after both echoes have arrived.
        PushKeys("q");
    });
    EXPECT_EQ(HexPairs(echoes[0]), HexPairs(small));
    EXPECT_EQ(HexPairs(echoes[1]), HexPairs(large));
    std::string out = Console();
    const std::string prompt = "Enter delay (gap) between test packets (20ms-1000ms): ";
    EXPECT_EQ(out.find("\r\n<<< running comm port echo server >>>\r\n" + prompt + "19\r\r\n\r\n" + prompt +
                       "20\r\r\n\r\n<<< press any key to stop >>>\r\n"),
              0u)
        << out.substr(0, 300);
    // Each packet is shown in brackets as one frame when it is echoed, and the run ends with the
    // resuming line.
    EXPECT_NE(out.find("\r\n[" + HexPairs(small) + "]\r\n[" + HexPairs(large) + "]\r\n<<< resuming >>>\r\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(EndsWith(out, "\r\n<<< resuming >>>\r\n"));
    // The stopping key is the next key command's: here a plain key, which
    // goes to the controller.
    PollKeyboard();
    EXPECT_EQ(Receive(1, 1000), "q");
}

TEST_F(EchoServerRun, PacketArrivingInPiecesWithinTheGapIsOnePacket)
{
    const std::string packet = EchoPacket(9, 10);  // 00 0A 09 .. 12
    std::string echo;
    // A 300 ms gap, far longer than the 20 ms pauses between the pieces below.
    PushKeys("300\r");
    RunWithPeer(EchoServer, [&] {
        if (!AwaitConsole("<<< press any key to stop >>>")) return;
        // Split into the two header bytes, four data bytes and the remaining four.
        Send(packet.substr(0, 2));
        PlatSleepMs(20);
        Send(packet.substr(2, 4));
        PlatSleepMs(20);
        Send(packet.substr(6));
        echo = Receive(static_cast<int>(packet.size()));
        PushKeys("q");
    });
    EXPECT_EQ(HexPairs(echo), HexPairs(packet));
    // Exactly one bracketed line: the three pieces were not shown as separate packets.
    EXPECT_EQ(Occurrences(Console(), "\r\n[" + HexPairs(packet) + "]"), 1) << Console();
    EXPECT_EQ(TakeKeys(), "q");
}

TEST_F(EchoServerRun, StuckPortGivesUpTheEchoAfterFiveSeconds)
{
    // With the line full and the far end never reading, the server's echo cannot be written.
    FillLine();
    uint32_t sentAt = 0;
    uint32_t reportedAfter = 0;
    PushKeys("20\r");
    RunWithPeer(EchoServer, [&] {
        if (!AwaitConsole("<<< press any key to stop >>>")) return;
        sentAt = PlatTickCount();
        // The header 00 01 announces one data byte, 7F.
        Send(std::string("\x00\x01\x7F", 3));
        // The time is measured from the send until the timeout is reported, so it must be at least
        // EchoStallMs.
        if (AwaitConsole("<<< comm port transmit timeout >>>")) reportedAfter = MillisecondsSince(sentAt);
        PushKeys("q");
    });
    EXPECT_NE(Console().find("\r\n[00 01 7F]\r\n<<< comm port transmit timeout >>>\r\n<<< resuming >>>\r\n"),
              std::string::npos)
        << Console();
    EXPECT_GE(reportedAfter, EchoStallMs);
    EXPECT_EQ(TakeKeys(), "q");
}

using FailedPort = ConsoleTest;

TEST_F(FailedPort, StopsTheEchoServer)
{
    PushKeys("20\r");
    // A failed read ends the server; the empty peer gets a key pushed for it by RunWithPeer.
    PortHandle = InvalidCommPort;
    RunWithPeer(EchoServer, [] {});
    std::string out = Console();
    EXPECT_NE(out.find("\r\n<<< press any key to stop >>>\r\n\r\n<<< failed to read data from comm port >>> "),
              std::string::npos)
        << out;
    EXPECT_TRUE(EndsWith(out, "\r\n<<< resuming >>>\r\n")) << out;
}

}  // namespace
