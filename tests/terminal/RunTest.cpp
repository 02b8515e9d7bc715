// The writer of runs against the writer of single bytes: the same stream,
// once byte by byte through TermPutChar and once as the receive loop hands
// it on (cut into reads; in each read the text bytes in runs through
// TermPutChars, the rest one at a time), must leave the same store, cell by
// cell, and the same cursor, view, selection and escape state.
#include <cstring>

#include "TerminalSupport.h"
#include "../support/ReceivedRuns.h"

namespace {

struct Snapshot {
    std::vector<ScreenLine> rows;
    int lineCount, cursorRow, cursorColumn, topLine;
    int selTop, selLeft, selBottom, selRight;
    bool utf8Active, inCsi, escPending;
    int utf8Count;
    uint16_t utf8Value;
};

Snapshot Take()
{
    ScreenBufferRecord &S = ScreenBuffer;
    Snapshot shot;
    for (int row = 0; row < LineStorage; ++row) shot.rows.push_back(TermLine(row));
    shot.lineCount = S.LineCount;
    shot.cursorRow = S.CursorRow;
    shot.cursorColumn = S.CursorColumn;
    shot.topLine = S.TopLine;
    shot.selTop = S.SelTop;
    shot.selLeft = S.SelLeft;
    shot.selBottom = S.SelBottom;
    shot.selRight = S.SelRight;
    shot.utf8Active = EscapeState.Utf8Active;
    shot.inCsi = EscapeState.InCsi;
    shot.escPending = EscapeState.EscPending;
    shot.utf8Count = EscapeState.Utf8Count;
    shot.utf8Value = EscapeState.Utf8Value;
    return shot;
}

// The first cell (or line length) in which the two stores differ, as text;
// empty when they hold the same.
std::string FirstDifference(const Snapshot &a, const Snapshot &b)
{
    for (int row = 0; row < LineStorage; ++row) {
        const ScreenLine &x = a.rows[row];
        const ScreenLine &y = b.rows[row];
        if (x.Length != y.Length)
            return "row " + std::to_string(row) + ": length " + std::to_string(x.Length) + " against " +
                   std::to_string(y.Length);
        for (int c = 0; c < ColumnStorage; ++c) {
            if (x.Chars[c] != y.Chars[c] || x.Attrs[c] != y.Attrs[c] || x.Fore[c] != y.Fore[c] ||
                x.Back[c] != y.Back[c])
                return "row " + std::to_string(row) + " column " + std::to_string(c) + ": char " +
                       std::to_string(x.Chars[c]) + "/" + std::to_string(y.Chars[c]) + " attrs " +
                       std::to_string(x.Attrs[c]) + "/" + std::to_string(y.Attrs[c]) + " fore " +
                       std::to_string(x.Fore[c]) + "/" + std::to_string(y.Fore[c]) + " back " +
                       std::to_string(x.Back[c]) + "/" + std::to_string(y.Back[c]);
        }
    }
    return "";
}

// The stream cut into reads of readSize bytes.
void WriteInReads(const std::string &stream, size_t readSize)
{
    const uint8_t *all = reinterpret_cast<const uint8_t *>(stream.data());
    for (size_t at = 0; at < stream.size(); at += readSize)
        WriteAsReceived(all + at, static_cast<int>(std::min(readSize, stream.size() - at)));
}

struct RunCase {
    const char *name;
    std::string stream;
    int columns;
    bool selection;  // a selection on line 3 when the stream starts
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

// The terminal as the window leaves it: a view of 24 rows that follows the
// cursor, and the colours the stream starts with.
void Prepare(const RunCase &c)
{
    ResetTerminal();
    TermSetColumns(c.columns);
    ScreenBuffer.VisibleRows = 24;
    ScreenBuffer.VisibleColumns = c.columns;
    TermSetFore(0x00C0C0C0);
    TermSetBack(0x00102030);
    if (c.selection) {
        ScreenBuffer.SelTop = 3;
        ScreenBuffer.SelLeft = 2;
        ScreenBuffer.SelBottom = 5;
        ScreenBuffer.SelRight = 9;
    }
}

std::string Lines(int count, int width, const char *end)
{
    std::string text;
    for (int n = 0; n < count; ++n) {
        std::string line = "Weight " + std::to_string(n) + " kg ";
        while (static_cast<int>(line.size()) < width) line += static_cast<char>('a' + line.size() % 26);
        text += line.substr(0, static_cast<size_t>(width)) + end;
    }
    return text;
}

std::string Coloured(int count)
{
    std::string text;
    for (int n = 0; n < count; ++n) {
        for (int k = 0; k < 12; ++k) text += "\x1b[" + std::to_string(31 + (n + k) % 7) + (k % 3 ? "m" : ";1m") + "abcdef";
        text += "\x1b[0m\x1b[44mX\x1b[49m\r\n";
    }
    return text;
}

class RunTable : public TerminalTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTable, SameStoreAsByteByByte)
{
    const RunCase &c = GetParam();
    Prepare(c);
    Write(c.stream);
    Snapshot single = Take();
    ASSERT_GT(single.lineCount, 0);
    for (size_t readSize : {size_t{1}, size_t{2}, size_t{7}, size_t{61}, size_t{4096}}) {
        Prepare(c);
        WriteInReads(c.stream, readSize);
        Snapshot runs = Take();
        SCOPED_TRACE("reads of " + std::to_string(readSize) + " bytes");
        EXPECT_EQ(FirstDifference(single, runs), "");
        EXPECT_EQ(runs.lineCount, single.lineCount);
        EXPECT_EQ(runs.cursorRow, single.cursorRow);
        EXPECT_EQ(runs.cursorColumn, single.cursorColumn);
        EXPECT_EQ(runs.topLine, single.topLine);
        EXPECT_EQ(runs.selTop, single.selTop);
        EXPECT_EQ(runs.selLeft, single.selLeft);
        EXPECT_EQ(runs.selBottom, single.selBottom);
        EXPECT_EQ(runs.selRight, single.selRight);
        EXPECT_EQ(runs.utf8Active, single.utf8Active);
        EXPECT_EQ(runs.inCsi, single.inCsi);
        EXPECT_EQ(runs.escPending, single.escPending);
        EXPECT_EQ(runs.utf8Count, single.utf8Count);
        EXPECT_EQ(runs.utf8Value, single.utf8Value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RunTable,
    ::testing::Values(
        RunCase{"Plain", Lines(40, 80, "\r\n"), 150, false},
        RunCase{"Coloured", Coloured(40), 150, false},
        // Exactly the width, one more, one less, and lines that wrap twice.
        RunCase{"WrapAtLastColumn", Lines(10, 150, "\r\n") + Lines(10, 151, "\r\n") + Lines(10, 149, "") +
                                        Lines(5, 400, "\r\n"), 150, false},
        RunCase{"NarrowStore", Lines(30, 90, "\r\n"), 7, false},
        RunCase{"Tabs", "a\tbc\tdefghijkl\tx\r\n\t\t\tend\r\n" + std::string(146, 'q') + "\tz\r\n", 150, false},
        // A multi-byte character cut by every read size, a lead byte cut
        // short by ASCII, one cut by a control byte.
        RunCase{"Utf8", "caf\xC3\xA9 \xE2\x98\xBA\xE2\x98\xBA na\xC3\xAFve \xF0\x9F\x98\x80!\r\n\xE9" "Abc\xC3\r\xA9xy"
                        "\x80 lone\r\n", 150, false},
        RunCase{"CsiInsideRun", "abc\x1b[1;31mdef\x1b[5Cghi\x1b[2;40Hjkl\x1b[Kmno\x1b[sp\x1b[uq\x1b[1Kr\x1b" "Axyz"
                                "\x1b$12tail\x1b(Bend\r\n",
                150, false},
        RunCase{"OverwriteInsideLine", Lines(3, 100, "\r") + "short\n" + Lines(2, 60, "\x1b[1;130Hpad\r\n"), 150,
                false},
        RunCase{"StoreFullScrolling", Lines(LineStorage + 60, 80, "\r\n"), 150, true},
        RunCase{"StoreFullWrapping", Lines(LineStorage / 2 + 20, 300, "\r\n"), 150, true},
        RunCase{"ClearAndBackspace", "abc\x08\x08Z\x0c" "after\x07 form feed\r\n" + Lines(3, 20, "\n"), 150, false}),
    [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

// The capacity and width lowered under the cursor: the next write wraps
// and scrolls first, in runs as byte by byte.
TEST_F(TerminalTest, RunAfterStoreShrankUnderCursor)
{
    std::string before = Lines(30, 120, "\r\n") + std::string(100, 'w');
    std::string after = "0123456789abcdef\r\nmore text";
    auto run = [&](bool runs) {
        ResetTerminal();
        ScreenBuffer.VisibleRows = 24;
        Write(before);
        TermSetColumns(50);
        TermSetLineCapacity(20);
        if (runs)
            WriteInReads(after, 4096);
        else
            Write(after);
        return Take();
    };
    Snapshot single = run(false);
    Snapshot runs = run(true);
    EXPECT_EQ(FirstDifference(single, runs), "");
    EXPECT_EQ(runs.cursorRow, single.cursorRow);
    EXPECT_EQ(runs.cursorColumn, single.cursorColumn);
    EXPECT_EQ(runs.lineCount, single.lineCount);
    TermSetColumns(120);
    TermSetLineCapacity(LineStorage);
}

}  // namespace
