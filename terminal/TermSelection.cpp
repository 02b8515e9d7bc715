// Block selection with the mouse and the text it copies. Runs on the window
// thread; the writer shifts the selection when the store scrolls, under
// ScreenLock. The window side takes the lock too whenever it sets the four
// values or reads them together with the lines they select: a scroll between
// testing the selection and copying it would otherwise leave the copy with
// a selection of -1 (a line above the store) or with lines of two moments.
#include "terminal/TermWindowLogic.h"

#include <algorithm>

static int AnchorRow, AnchorColumn, PointRow, PointColumn;

void TermPointToCell(int x, int y, int cellWidth, int cellHeight, int *row, int *column)
{
    ScreenBufferRecord &S = ScreenBuffer;
    if (cellWidth <= 0) cellWidth = 1;
    if (cellHeight <= 0) cellHeight = 1;
    // Truncating toward zero, no lower clamp: a drag above or left of the
    // text gives negative cells, which are never painted nor copied.
    *row = std::min(S.TopLine + y / cellHeight, S.LineCapacity - 1);
    *column = std::min(S.LeftColumn + x / cellWidth, S.ColumnCount - 1);
}

static void SetSelection()
{
    ScreenBufferRecord &S = ScreenBuffer;
    int top = std::min(AnchorRow, PointRow), bottom = std::max(AnchorRow, PointRow);
    int left = std::min(AnchorColumn, PointColumn), right = std::max(AnchorColumn, PointColumn);
    if (top == bottom && left == right) top = left = bottom = right = -1;
    S.SelTop = top;
    S.SelLeft = left;
    S.SelBottom = bottom;
    S.SelRight = right;
    S.RepaintDirty = true;
}

void TermSelectionStart(int x, int y, int cellWidth, int cellHeight)
{
    ScreenLockEnter();
    TermPointToCell(x, y, cellWidth, cellHeight, &AnchorRow, &AnchorColumn);
    PointRow = AnchorRow;
    PointColumn = AnchorColumn;
    SetSelection();
    ScreenLockLeave();
}

void TermSelectionExtend(int x, int y, int cellWidth, int cellHeight)
{
    ScreenLockEnter();
    TermPointToCell(x, y, cellWidth, cellHeight, &PointRow, &PointColumn);
    SetSelection();
    ScreenLockLeave();
}

static bool Selected(int top, int left, int bottom, int right)
{
    return top >= 0 && left >= 0 && bottom >= 0 && right >= 0;
}

bool TermSelectionExists()
{
    ScreenBufferRecord &S = ScreenBuffer;
    ScreenLockEnter();
    bool exists = Selected(S.SelTop, S.SelLeft, S.SelBottom, S.SelRight);
    ScreenLockLeave();
    return exists;
}

// The selected cells of each line, passed to put one by one, and the end of
// every line. The caller holds ScreenLock.
template <typename Cell, typename LineEnd>
static void ForSelectedCells(int top, int left, int bottom, int right, Cell cell, LineEnd lineEnd)
{
    ScreenBufferRecord &S = ScreenBuffer;
    for (int row = top; row <= bottom; ++row) {
        if (row >= S.LineCount || row >= LineStorage) continue;
        const ScreenLine &line = TermLine(row);
        int end = std::min({right + 1, line.Length, S.ColumnCount, ColumnStorage});
        for (int column = left; column < end; ++column) cell(line.Chars[column]);
        lineEnd();
    }
}

// Reads the selection under ScreenLock and hands its cells to the two
// procedures; nothing without a selection.
template <typename Cell, typename LineEnd>
static void WithSelection(Cell cell, LineEnd lineEnd)
{
    ScreenBufferRecord &S = ScreenBuffer;
    ScreenLockEnter();
    int top = S.SelTop, left = S.SelLeft, bottom = S.SelBottom, right = S.SelRight;
    if (Selected(top, left, bottom, right)) ForSelectedCells(top, left, bottom, right, cell, lineEnd);
    ScreenLockLeave();
}

std::string TermSelectionText()
{
    std::string text;
    WithSelection(
        [&](uint16_t ch) {
            // The low byte; one that would be a control byte (the low byte
            // of a combining mark, for one) must not cut or break the text.
            uint8_t low = static_cast<uint8_t>(ch & 0xFF);
            if (low < 0x20 || low == 0x7F) low = ch < 0x20 ? ' ' : '?';
            text.push_back(static_cast<char>(low));
        },
        [&] { text.append("\r\n"); });
    return text;
}

uint16_t TermCopiedCharacter(uint16_t ch)
{
    if (ch < 0x20) return ' ';  // drawn as a blank
    if ((ch >= 0x7F && ch <= 0x9F) || (ch >= 0xD800 && ch <= 0xDFFF)) return 0xFFFD;
    return ch;
}

std::u16string TermSelectionWideText()
{
    std::u16string text;
    WithSelection([&](uint16_t ch) { text.push_back(static_cast<char16_t>(TermCopiedCharacter(ch))); },
                  [&] { text.append(u"\r\n"); });
    return text;
}

std::string TermSelectionUtf8Text()
{
    std::string text;
    WithSelection(
        [&](uint16_t cell) {
            unsigned ch = TermCopiedCharacter(cell);
            if (ch < 0x80) {
                text.push_back(static_cast<char>(ch));
            } else if (ch < 0x800) {
                text.push_back(static_cast<char>(0xC0 | ch >> 6));
                text.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
            } else {
                text.push_back(static_cast<char>(0xE0 | ch >> 12));
                text.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
                text.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
            }
        },
        [&] { text.push_back('\n'); });
    return text;
}
