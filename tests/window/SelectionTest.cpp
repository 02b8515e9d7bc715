// Block selection and the text it copies.
#include "WindowSupport.h"

namespace {

constexpr int CW = 7, CH = 14;

// The pixel in the middle of a cell of the view.
int X(int column) { return column * CW + CW / 2; }
int Y(int row) { return row * CH + CH / 2; }

void Write(const char *text)
{
    while (*text) TermPutChar(static_cast<uint8_t>(*text++));
}

TEST_F(WindowTest, DragSelectsTheBlockBetweenTheTwoCells)
{
    TermSelectionStart(X(5), Y(2), CW, CH);
    EXPECT_FALSE(TermSelectionExists());  // one cell is no selection
    TermSelectionExtend(X(1), Y(4), CW, CH);
    EXPECT_EQ(ScreenBuffer.SelTop, 2);
    EXPECT_EQ(ScreenBuffer.SelBottom, 4);
    EXPECT_EQ(ScreenBuffer.SelLeft, 1);
    EXPECT_EQ(ScreenBuffer.SelRight, 5);
    EXPECT_TRUE(ScreenBuffer.RepaintDirty);
    TermSelectionExtend(X(5), Y(2), CW, CH);
    EXPECT_FALSE(TermSelectionExists());
}

TEST_F(WindowTest, PointsFollowTheViewAndAreClampedAtTheFarEnd)
{
    ScreenBuffer.TopLine = 10;
    ScreenBuffer.LeftColumn = 3;
    int row = 0, column = 0;
    TermPointToCell(X(2), Y(1), CW, CH, &row, &column);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(column, 5);
    TermPointToCell(100000, 100000, CW, CH, &row, &column);
    EXPECT_EQ(row, LineStorage - 1);
    EXPECT_EQ(column, 119);
    TermPointToCell(-20, -30, CW, CH, &row, &column);  // truncated toward zero
    EXPECT_EQ(row, 10 - 2);
    EXPECT_EQ(column, 3 - 2);
}

TEST_F(WindowTest, CopyGivesOneBytePerCellAndCrLfAfterEveryLine)
{
    Write("abcdef\r\nxy\r\n\r\n0123456789");
    TermSelectionStart(X(1), Y(0), CW, CH);
    TermSelectionExtend(X(4), Y(3), CW, CH);
    EXPECT_EQ(TermSelectionText(), "bcde\r\ny\r\n\r\n1234\r\n");
}

TEST_F(WindowTest, CopyStopsAtTheStore)
{
    Write("one\r\ntwo");
    TermSelectionStart(X(0), Y(1), CW, CH);
    TermSelectionExtend(X(9), Y(6), CW, CH);
    EXPECT_EQ(TermSelectionText(), "two\r\n");  // lines below LineCount are left out
}

TEST_F(WindowTest, CopyTakesTheLowByteOfEachCharacter)
{
    Write("\xe2\x98\xba!");  // U+263A
    TermSelectionStart(X(0), Y(0), CW, CH);
    TermSelectionExtend(X(1), Y(0), CW, CH);
    EXPECT_EQ(TermSelectionText(), "\x3a!\r\n");
}

// What each clipboard gets of a cell: one byte (never a control byte), the
// UTF-16 and the UTF-8 of the character the window shows.
TEST_F(WindowTest, CopiesGiveTheCharactersTheWindowShows)
{
    struct Case {
        const char *received;
        const char *oneByte;
        std::u16string wide;
        const char *utf8;
    } cases[] = {
        {"\xe2\x82\xac 12.50", "\xac 12.50", u"\u20ac 12.50", "\xe2\x82\xac 12.50"},
        {"\xce\xa9\xe2\x86\x92", "\xa9\x92", u"\u03a9\u2192", "\xce\xa9\xe2\x86\x92"},
        {"\xe4\xb8\xad", "-", u"\u4e2d", "\xe4\xb8\xad"},
        {"e\xcc\x81", "e?", u"e\u0301", "e\xcc\x81"},          // a combining mark
        {"\xc3\xa9\xc2\xa0x", "\xe9\xa0x", u"\u00e9\u00a0x", "\xc3\xa9\xc2\xa0x"},  // Latin-1 as it is
        {"\xc0\x81x", " x", u" x", " x"},                   // a control character: a blank
        {"\xc2\x92x", "\x92x", u"\ufffdx", "\xef\xbf\xbdx"},  // C1 control
        {"\xf0\x9d\xa0\x80", "?", u"\ufffd", "\xef\xbf\xbd"},  // low 16 bits: a lone surrogate
    };
    for (const Case &c : cases) {
        SetUp();
        Write(c.received);
        Write("\r\n..........");
        TermSelectionStart(X(0), Y(0), CW, CH);
        TermSelectionExtend(X(9), Y(1), CW, CH);
        EXPECT_EQ(TermSelectionText(), std::string(c.oneByte) + "\r\n..........\r\n") << c.received;
        EXPECT_TRUE(TermSelectionWideText() == c.wide + u"\r\n..........\r\n") << c.received;
        EXPECT_EQ(TermSelectionUtf8Text(), std::string(c.utf8) + "\n..........\n") << c.received;
    }
}

TEST_F(WindowTest, NoSelectionCopiesNothing)
{
    Write("text");
    EXPECT_EQ(TermSelectionText(), "");
    TermSelectionStart(-20, -20, CW, CH);
    TermSelectionExtend(X(2), Y(0), CW, CH);
    EXPECT_EQ(TermSelectionText(), "");  // a block reaching left of the text is never copied
}

}  // namespace
