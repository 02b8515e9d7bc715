// The standard streams: the line-end filter and the reader thread body.
#include <cstring>
#include <string>
#include <vector>

#include "WindowSupport.h"

#include "ZemriSub/ZemriSubPC.h"
#include "platform/Entry.h"
#include "platform/Platform.h"
#include "terminal/FrontEnd.h"
#include "terminal/StreamFilter.h"
#include "terminal/StreamReader.h"

namespace {

// Feeds bytes through StreamFilterPut and reads the result back from ScreenBuffer rows. It also
// checks that StreamReader shows a pipe's text and reports start, end of file, stop or a read
// error through DebugTap. A last check covers PlatThreadStart and PlatThreadJoin.
std::string Row(int row)
{
    const ScreenLine &line = ScreenBuffer.Lines[row];
    std::string text;
    for (int c = 0; c < line.Length; ++c) text += static_cast<char>(line.Chars[c]);
    return text;
}

class StreamTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Resets the filter so a line end pending from an earlier case cannot carry over.
        StreamFilterReset();
    }
    void Filter(const std::string &bytes)
    {
        for (char c : bytes) StreamFilterPut(static_cast<uint8_t>(c));
    }
};

struct FilterCase {
    const char *bytes;
    std::vector<std::string> rows;  // from row 0; the first text starts on row 1
    int cursorRow, cursorColumn;
};

TEST_F(StreamTest, LineEndsBecomeOneBreakBeforeTheNextCharacter)
{
    // A line end becomes a break only when the next character comes, so "a\nb\n" leaves the cursor
    // after "b" on row 2. CR LF and LF CR each count as one break, a lone CR counts as one, and
    // two LFs count as two.
    const FilterCase cases[] = {
        {"a\nb\n", {"", "a", "b"}, 2, 1},
        {"one\r\n\r\ntwo", {"", "one", "", "two"}, 3, 3},
        {"x\ry", {"", "x", "y"}, 2, 1},
        {"p\n\rq", {"", "p", "q"}, 2, 1},
        {"m\n\nn", {"", "m", "", "n"}, 3, 1},
        {"\x1b[31mred", {"", "red"}, 1, 3},
    };
    for (const FilterCase &c : cases) {
        SetUp();
        Filter(c.bytes);
        for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(Row(static_cast<int>(r)), c.rows[r]) << c.bytes;
        EXPECT_EQ(ScreenBuffer.CursorRow, c.cursorRow) << c.bytes;
        EXPECT_EQ(ScreenBuffer.CursorColumn, c.cursorColumn) << c.bytes;
    }
}

TEST_F(StreamTest, ColourSequencesPassThrough)
{
    Filter("\x1b[32mg");
    // Colour code 32 shows as palette entry 2 on the first text row.
    EXPECT_EQ(ScreenBuffer.Lines[1].Fore[0], TermPaletteColour(2));
}

// Kept global because DebugTap takes a plain function, which cannot capture a local list.
std::vector<std::string> Traces;
void KeepTrace(const char *text) { Traces.push_back(text); }

TEST_F(StreamTest, ReaderShowsThePipeUntilItsEnd)
{
    int readEnd = -1, writeEnd = -1;
    ASSERT_TRUE(PlatPipeCreate(&readEnd, &writeEnd));
    const char text[] = "first\nsecond\n";
    ASSERT_EQ(PlatFileWrite(writeEnd, text, static_cast<int>(std::strlen(text))),
              static_cast<int>(std::strlen(text)));
    // Closing the write end lets the reader reach end of file after the text.
    PlatFileClose(writeEnd);
    Traces.clear();
    DebugTap = KeepTrace;
    ReadersStop = false;
    int result = StreamReader(readEnd, "StdOut");
    DebugTap = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Row(1), "first");
    EXPECT_EQ(Row(2), "second");
    std::string all;
    for (const std::string &t : Traces) all += t + "|";
    EXPECT_NE(all.find("StdOut Started"), std::string::npos) << all;
    EXPECT_NE(all.find("StdOut EOF"), std::string::npos) << all;
    EXPECT_NE(all.find("StdOut Stopped"), std::string::npos) << all;
    // The reader reports end of file before it reports stopping.
    EXPECT_LT(all.find("StdOut EOF"), all.find("StdOut Stopped"));
}

TEST_F(StreamTest, ReaderReportsAReadError)
{
    int readEnd = -1, writeEnd = -1;
    ASSERT_TRUE(PlatPipeCreate(&readEnd, &writeEnd));
    PlatFileClose(writeEnd);
    // Both ends are closed, so the first read fails.
    PlatFileClose(readEnd);  // reading a closed descriptor fails
    Traces.clear();
    DebugTap = KeepTrace;
    int result = StreamReader(readEnd, "StdErr");
    DebugTap = nullptr;
    EXPECT_EQ(result, 1);
    std::string all;
    for (const std::string &t : Traces) all += t + "|";
    EXPECT_NE(all.find("StdErr read error"), std::string::npos) << all;
    // On a read error the reader returns 1 and writes no "Stopped" trace.
    EXPECT_EQ(all.find("StdErr Stopped"), std::string::npos) << all;
}

int AddOne(void *p) { return *static_cast<int *>(p) + 1; }

TEST(EntryThreads, ThreadRunsWithItsStackAndGivesItsResult)
{
    int value = 41;
    // The thread gets a 64 KiB stack, and the join returns AddOne's result, 41 + 1.
    PlatThread *thread = PlatThreadStart(AddOne, &value, 64 * 1024);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(PlatThreadJoin(thread), 42);
}

}  // namespace
