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

// The selected cells of each line, one byte per cell, CR LF after every
// line. The caller holds ScreenLock.
static void AppendSelectedCells(std::string *text, int top, int left, int bottom, int right)
{
    ScreenBufferRecord &S = ScreenBuffer;
    for (int row = top; row <= bottom; ++row) {
        if (row >= S.LineCount || row >= LineStorage) continue;
        const ScreenLine &line = S.Lines[row];
        int end = std::min({right + 1, line.Length, S.ColumnCount, ColumnStorage});
        for (int column = left; column < end; ++column)
            text->push_back(static_cast<char>(line.Chars[column] & 0xFF));
        text->append("\r\n");
    }
}

std::string TermSelectionText()
{
    std::string text;
    ScreenBufferRecord &S = ScreenBuffer;
    ScreenLockEnter();
    int top = S.SelTop, left = S.SelLeft, bottom = S.SelBottom, right = S.SelRight;
    if (Selected(top, left, bottom, right)) AppendSelectedCells(&text, top, left, bottom, right);
    ScreenLockLeave();
    return text;
}
