// The tools' number prompts: the ranges, the re-prompting, and a wait for
// keys that leaves the processor alone.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>

#include "CommTestsSupport.h"
#include "Tools/Tavrel/CommTests.h"
#include "platform/Platform.h"
#include "terminal/Console.h"

namespace {

using Prompt = ConsoleTest;

TEST_F(Prompt, AsksAgainUntilTheNumberIsInRange)
{
    struct Case {
        int64_t low, high;
        const char *typed;
        int64_t value;
        int prompts;
    };
    const Case cases[] = {
        {1, 1000, "1\r", 1, 1},
        {1, 1000, "1000\r", 1000, 1},
        {1, 1000, "0\r5\r", 5, 2},
        {1, 1000, "1001\r999\r", 999, 2},
        {1, 1000, "x12\r", 12, 2},        // a letter reads as 0
        {1, 1000, "\r7\r", 7, 2},         // Enter alone too
        {1, 1000, " 42\r", 42, 1},        // leading blanks are skipped
        {1, 1000, "-3\r3\r", 3, 2},
        {1, 1000, "99999999999\r8\r", 8, 2},
        {20, 1000, "19\r20\r", 20, 2},
        {20, 1000, "1000\r", 1000, 1},
        {20, 1000, "1001\r0\r20\r", 20, 3},
    };
    for (const Case &c : cases) {
        SetUp();
        PushKeys(c.typed);
        EXPECT_EQ(PromptNumber("Number: ", c.low, c.high), c.value) << c.typed;
        std::string out = Console();
        EXPECT_EQ(Occurrences(out, "\r\nNumber: "), c.prompts) << c.typed;
        // The typed keys are echoed after the prompt; each answer ends the line.
        EXPECT_EQ(out.find("\r\nNumber: "), 0u);
        EXPECT_TRUE(EndsWith(out, "\r\r\n")) << c.typed;
        EXPECT_EQ(TakeKeys(), "") << c.typed;
    }
}

TEST_F(Prompt, OneAnswerPerLineInTheEchoTest)
{
    // The key queue holds 15 keys.
    PushKeys("0\r1001\rq\r1\r");
    EXPECT_EQ(PromptNumber("Enter test packet size (1-1000): ", 1, 1000), 1);
    PushKeys("1000\r");
    EXPECT_EQ(PromptNumber("Enter delay between test packets (1ms-1000ms): ", 1, 1000), 1000);
    EXPECT_EQ(Console(),
              "\r\nEnter test packet size (1-1000): 0\r\r\n"
              "\r\nEnter test packet size (1-1000): 1001\r\r\n"
              "\r\nEnter test packet size (1-1000): q\r\n"
              "\r\nEnter test packet size (1-1000): \r\r\n"
              "\r\nEnter test packet size (1-1000): 1\r\r\n"
              "\r\nEnter delay between test packets (1ms-1000ms): 1000\r\r\n");
}

#ifdef _WIN32
// clock() counts wall time on Windows.
TEST_F(Prompt, WaitsForKeysWithoutKeepingTheProcessorBusy) { GTEST_SKIP() << "no process CPU clock"; }
#else
TEST_F(Prompt, WaitsForKeysWithoutKeepingTheProcessorBusy)
{
    // The engineer takes 600 ms to answer; a spinning wait would use about
    // that much processor time, a sleeping one almost none.
    std::thread engineer([] {
        PlatSleepMs(600);
        PushKeys("25\r");
    });
    std::clock_t before = std::clock();
    int64_t value = PromptNumber("Number: ", 1, 1000);
    std::clock_t used = std::clock() - before;
    engineer.join();
    EXPECT_EQ(value, 25);
    EXPECT_LT(used * 1000 / CLOCKS_PER_SEC, 150) << "processor time while waiting for keys, ms";
}
#endif

}  // namespace
