// Writing to the controller and the timed transfers of the echo test: whole
// texts, stalled ports given up on, limits counted from the start of the
// call, the error report with the system's code and text.
#include <cstdio>
#include <string>
#include <thread>

#include "CommTestsSupport.h"
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/Port.h"
#include "ZemriSub/Win32.h"
#include "platform/Platform.h"

namespace {

using Transmit = CommPortTest;
using FailedPort = ConsoleTest;

TEST_F(Transmit, SendTextWritesTheWholeText)
{
    // More than the line holds at once: the far end reads while it is sent.
    std::string text;
    for (int i = 0; i < 30000; ++i) text.push_back(static_cast<char>('A' + i % 26));
    std::string arrived;
    std::thread far([&] { arrived = Receive(static_cast<int>(text.size()), 10000); });
    SendText(StringConstant(text.c_str()));
    far.join();
    EXPECT_EQ(arrived.size(), text.size());
    EXPECT_TRUE(arrived == text);
    SendText(0);
    SendText(StringConstant(""));
    EXPECT_EQ(Receive(1, 200), "") << "an empty text writes nothing";
    EXPECT_EQ(Console(), "") << "SendText writes nothing on the console";
}

TEST_F(Transmit, SendTextGivesUpOnAStuckPortSilently)
{
    FillLine();
    uint32_t start = PlatTickCount();
    SendText(StringConstant("tracehistory\r"));
    uint32_t waited = MillisecondsSince(start);
    EXPECT_GE(waited, TransmitStallMs);
    EXPECT_LT(waited, 60000u);
    EXPECT_EQ(Console(), "");
}

TEST_F(FailedPort, EndsSendTextAtOnce)
{
    PortHandle = InvalidCommPort;
    uint32_t start = PlatTickCount();
    SendText(StringConstant("screen h\r"));
    EXPECT_LT(MillisecondsSince(start), TransmitStallMs) << "a failed write is not retried";
    EXPECT_EQ(Console(), "");
}

TEST_F(Transmit, TimedReadCountsItsLimitFromTheStart)
{
    uint8_t buffer[16] = {};
    Send("abcdefghij");
    PlatSleepMs(30);
    EXPECT_EQ(ReadCommTimed(PortHandle, buffer, 10, 1000), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 10), "abcdefghij");

    // Three bytes now and three more 200 ms later, of ten asked for within
    // 400 ms: the second three still count, then the limit ends the read.
    std::thread far([&] {
        Send("123");
        PlatSleepMs(200);
        Send("456");
    });
    uint32_t start = PlatTickCount();
    int32_t n = ReadCommTimed(PortHandle, buffer, 10, 400);
    uint32_t waited = MillisecondsSince(start);
    far.join();
    EXPECT_EQ(n, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 6), "123456");
    EXPECT_GE(waited, 400u);
    EXPECT_EQ(ReadCommTimed(PortHandle, buffer, 0, 400), 0);
    EXPECT_EQ(Console(), "");
}

TEST_F(Transmit, TimedWriteToAStuckPortEndsAtItsLimit)
{
    EXPECT_EQ(WriteCommTimed(PortHandle, "hello", 5, 1000), 5);
    EXPECT_EQ(Receive(5), "hello");
    FillLine();
    uint32_t start = PlatTickCount();
    EXPECT_EQ(WriteCommTimed(PortHandle, "hello", 5, 300), 0);
    EXPECT_GE(MillisecondsSince(start), 300u);
    EXPECT_EQ(Console(), "");
}

TEST_F(FailedPort, IsReportedWithTheSystemsCodeAndText)
{
    uint8_t buffer[4] = {};
    const struct {
        bool write;
        const char *text;
    } cases[] = {
        {false, "<<< failed to read data from comm port >>> "},
        {true, "<<< failed to write data from comm port >>> "},
    };
    for (const auto &c : cases) {
        SetUp();
        int32_t n = c.write ? WriteCommTimed(InvalidCommPort, buffer, 4, 1000)
                            : ReadCommTimed(InvalidCommPort, buffer, 4, 1000);
        EXPECT_EQ(n, -1);
        // The code the report shows, and the system's text for it.
        std::string out = Console();
        std::string head = std::string("\r\n") + c.text;
        ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
        unsigned code = 0;
        ASSERT_EQ(sscanf(out.c_str() + head.size(), "%8X", &code), 1) << out;
        char digits[9];
        snprintf(digits, sizeof digits, "%08X", code);
        EXPECT_NE(code, 0u) << out;
        DynamicString reason = SystemErrorText(static_cast<int>(code));
        EXPECT_EQ(out, head + digits + " Error: " + StringText(reason));
        StringRelease(&reason);
        TearDown();
    }
}

}  // namespace
