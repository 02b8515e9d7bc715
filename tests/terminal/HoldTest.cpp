// Output held while the screen is stopped: the bounded buffer keeps the
// newest output whole from a line start, the notice counts every byte that
// was not shown, and a holding writer neither waits nor changes the frozen
// store; the end of the stop shows the held output in order.
#include "TerminalSupport.h"

#include <cstdio>
#include <string>

#include "terminal/Console.h"

namespace {

std::string NumberedLines(int from, int count)
{
    std::string out;
    char line[32];
    for (int i = from; i < from + count; ++i) {
        std::snprintf(line, sizeof line, "line %06d\r\n", i);
        out += line;
    }
    return out;
}

void Hold(const std::string &bytes)
{
    TermHoldBytes(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int>(bytes.size()));
}

std::string TakeAll(int64_t *dropped)
{
    std::string out;
    uint8_t part[1000];
    *dropped = 0;
    for (;;) {
        int64_t d = 0;
        int n = TermTakeHeld(part, static_cast<int>(sizeof part), &d);
        *dropped += d;
        if (n == 0) return out;
        out.append(reinterpret_cast<char *>(part), static_cast<size_t>(n));
    }
}

struct BoundCase {
    const char *what;
    int pieces;  // the stream held in this many writes
    int lines;
};

class HoldBound : public ::testing::TestWithParam<BoundCase> {
protected:
    void TearDown() override
    {
        int64_t ignored;
        TakeAll(&ignored);
    }
};

// Whatever is held, every byte is either shown or counted as not shown, the
// shown part is the newest output from a line start on, and it fits the
// bound.
TEST_P(HoldBound, KeepsTheNewestFromALineStartAndCountsTheRest)
{
    const BoundCase &c = GetParam();
    std::string stream = NumberedLines(0, c.lines);
    size_t step = (stream.size() + static_cast<size_t>(c.pieces) - 1) / static_cast<size_t>(c.pieces);
    for (size_t at = 0; at < stream.size(); at += step) Hold(stream.substr(at, step));
    int64_t dropped = 0;
    std::string shown = TakeAll(&dropped);
    EXPECT_EQ(static_cast<size_t>(dropped) + shown.size(), stream.size());
    EXPECT_LE(shown.size(), static_cast<size_t>(HoldLimit));
    EXPECT_EQ(stream.substr(stream.size() - shown.size()), shown);
    if (stream.size() <= static_cast<size_t>(HoldLimit)) {
        EXPECT_EQ(dropped, 0);
    } else {
        EXPECT_EQ(shown.compare(0, 5, "line "), 0) << shown.substr(0, 20);
        EXPECT_GT(shown.size(), static_cast<size_t>(HoldLimit) - 100);
    }
    EXPECT_FALSE(TermHasHeld());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HoldBound,
    ::testing::Values(BoundCase{"within the bound", 50, 1000}, BoundCase{"twice the bound, line by line", 40000, 40000},
                      BoundCase{"twice the bound, in large writes", 7, 40000},
                      BoundCase{"more than the bound in one write", 1, 30000}),
    [](const ::testing::TestParamInfo<BoundCase> &info) { return std::to_string(info.index); });

TEST(HoldNotice, SaysHowManyBytes)
{
    char text[96];
    TermHeldNotice(123456, text, static_cast<int>(sizeof text));
    EXPECT_STREQ(text, "<<< 123456 bytes not shown while the screen was stopped >>>\r\n");
}

class HoldingWriter : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        TermHoldWhileStopped(true);
    }
    void TearDown() override
    {
        OutputPaused = false;
        Selecting = false;
        TermReleaseHeld();
        TermHoldWhileStopped(false);
        TerminalTest::TearDown();
    }
};

TEST_F(HoldingWriter, PauseAndSelectionKeepTheStoreAndShowTheOutputAfter)
{
    for (std::atomic<bool> *stop : {&OutputPaused, &Selecting}) {
        ResetTerminal();
        Write("before\r\n");
        *stop = true;
        // Returns at once (a waiting writer would never come back here).
        Write("\x1b[31mheld one\x1b[0m\r\nheld two\r\n");
        EXPECT_EQ(ScreenBuffer.LineCount, 2);
        EXPECT_EQ(RowText(0), "before");
        EXPECT_EQ(RowText(1), "");
        EXPECT_TRUE(TermHasHeld());
        *stop = false;
        // The next write shows the held output first.
        Write("after\r\n");
        EXPECT_EQ(RowText(1), "held one");
        EXPECT_NE(CellAt(1, 0).fore, CellAt(0, 0).fore);  // its colour came with it
        EXPECT_EQ(RowText(2), "held two");
        EXPECT_EQ(RowText(3), "after");
        EXPECT_FALSE(TermHasHeld());
    }
}

TEST_F(HoldingWriter, KeyPollShowsTheHeldOutputAndKeysWaitForTheEndOfThePause)
{
    OutputPaused = true;
    Write("held\r\n");
    TermKeyPush('k');
    // The key waits while the screen is paused (and the poll comes back).
    EXPECT_FALSE(TermKeyAvailable());
    EXPECT_EQ(RowText(0), "");
    OutputPaused = false;
    EXPECT_TRUE(TermKeyAvailable());
    EXPECT_EQ(RowText(0), "held");
    EXPECT_EQ(TermGetKey(), 'k');
}

TEST_F(HoldingWriter, PastTheBoundTheNewestOutputIsShownAndThenHowMuchWasNot)
{
    // Lines that carry long control sequences fill the bound with fewer
    // rows than the store holds: the first line kept is still in it.
    OutputPaused = true;
    std::string unit;
    for (int i = 0; i < 100; ++i) unit += "\x1b[0m";  // 400 bytes, no cells
    const int unitSize = static_cast<int>(unit.size()) + 8;
    const int units = HoldLimit / unitSize + 200;
    char line[16];
    for (int i = 0; i < units; ++i) {
        std::snprintf(line, sizeof line, "L%05d\r\n", i);
        Write(unit + line);
    }
    OutputPaused = false;
    TermReleaseHeld();
    const int last = ScreenBuffer.LineCount - 1;
    EXPECT_EQ(RowText(last), "");
    long long dropped = 0;
    ASSERT_EQ(std::sscanf(RowText(last - 1).c_str(), "<<< %lld bytes not shown while the screen was stopped >>>",
                          &dropped),
              1)
        << RowText(last - 1);
    std::snprintf(line, sizeof line, "L%05d", units - 1);
    EXPECT_EQ(RowText(last - 2), line);
    // The first line kept follows the last one dropped.
    int first = -1;
    for (int r = 0; r < last && first < 0; ++r)
        if (std::sscanf(RowText(r).c_str(), "L%d", &first) != 1) first = -1;
    EXPECT_GT(first, 0);
    EXPECT_EQ(dropped, static_cast<long long>(first) * unitSize);
}

}  // namespace
