// The view over the store: visible size, scroll bars, scrolling and the
// mouse wheel. Runs on the window thread; reads the store's sizes and writes
// only the view values. The sizes change under ScreenLock with every line a
// writer adds, so each operation reads them under the lock (it is
// recursive: callers that hold it already are welcome).
#include "terminal/TermWindowLogic.h"

#include <algorithm>

static int WheelRemainder = 0;

static void ViewUpdateLocked(int clientWidth, int clientHeight, int cellWidth, int cellHeight,
                             ScrollBarState *vertical, ScrollBarState *horizontal)
{
    ScreenBufferRecord &S = ScreenBuffer;
    if (cellWidth <= 0) cellWidth = 1;
    if (cellHeight <= 0) cellHeight = 1;
    int rows = (std::max(clientHeight, 0) + cellHeight) / cellHeight;
    int columns = (std::max(clientWidth, 0) + cellWidth) / cellWidth;
    int oldRows = S.VisibleRows;
    // A view that showed the caret follows the output; after a change of
    // height it must go on showing it, or the newest lines would stay below
    // the window until the user scrolls.
    bool caretShown = oldRows > 0 && S.CursorRow >= S.TopLine && S.CursorRow < S.TopLine + oldRows;
    S.VisibleRows = rows;
    S.VisibleColumns = columns;
    if (S.TopLine + rows > S.LineCount) S.TopLine = std::max(S.LineCount - rows + 1, 0);
    // The caret goes on the last whole row, where the output keeps it.
    int lastWholeRow = std::max(rows - 2, 0);
    if (rows != oldRows && caretShown && S.CursorRow > S.TopLine + lastWholeRow)
        S.TopLine = std::max(S.CursorRow - lastWholeRow, 0);
    if (S.LeftColumn + columns > S.ColumnCount)
        S.LeftColumn = std::max(S.ColumnCount - columns + 1, 0);
    if (vertical) {
        vertical->Needed = S.LineCount >= rows;
        vertical->Max = std::max(S.LineCount - 1, 0);
        vertical->Page = rows - 1;
        vertical->Pos = S.TopLine;
    }
    if (horizontal) {
        horizontal->Needed = S.ColumnCount >= columns;
        horizontal->Max = std::max(S.ColumnCount - 1, 0);
        horizontal->Page = columns - 1;
        horizontal->Pos = S.LeftColumn;
    }
}

void TermViewUpdate(int clientWidth, int clientHeight, int cellWidth, int cellHeight,
                    ScrollBarState *vertical, ScrollBarState *horizontal)
{
    ScreenLockEnter();
    ViewUpdateLocked(clientWidth, clientHeight, cellWidth, cellHeight, vertical, horizontal);
    ScreenLockLeave();
}

int TermMaxTopLine()
{
    ScreenLockEnter();
    int top = std::max(ScreenBuffer.LineCount - ScreenBuffer.VisibleRows + 1, 0);
    ScreenLockLeave();
    return top;
}

// The new first cell of a scroll along one axis; false for an unknown code.
static bool ScrollAxis(int code, int position, int current, int visible, int limit, int *result)
{
    switch (code) {
    case ScrollLineUp: *result = std::max(current - 1, 0); return true;
    case ScrollLineDown: *result = std::min(current + 1, limit); return true;
    case ScrollPageUp: *result = std::max(current - visible + 1, 0); return true;
    case ScrollPageDown: *result = std::min(current + visible - 1, limit); return true;
    case ScrollThumbPosition:
    case ScrollThumbTrack:
        // A thumb outside the range would put the view outside the store.
        *result = std::clamp(static_cast<int>(static_cast<int16_t>(position)), 0, limit);
        return true;
    case ScrollTop: *result = 0; return true;
    case ScrollBottom: *result = limit; return true;
    default: return false;
    }
}

bool TermScrollVertical(int code, int position)
{
    ScreenBufferRecord &S = ScreenBuffer;
    ScreenLockEnter();
    int top = S.TopLine;
    bool known = ScrollAxis(code, position, top, S.VisibleRows, TermMaxTopLine(), &top);
    if (known) S.TopLine = top;
    ScreenLockLeave();
    return known;
}

// The right-hand limit is the column count; the view update pulls it back.
bool TermScrollHorizontal(int code, int position)
{
    ScreenBufferRecord &S = ScreenBuffer;
    ScreenLockEnter();
    int left = S.LeftColumn;
    bool known = ScrollAxis(code, position, left, S.VisibleColumns, S.ColumnCount, &left);
    if (known) S.LeftColumn = left;
    ScreenLockLeave();
    return known;
}

void TermWheel(int delta)
{
    ScreenBufferRecord &S = ScreenBuffer;
    ScreenLockEnter();
    int sum = WheelRemainder + delta;
    if (sum > 0) {
        int n = sum / 120;
        WheelRemainder = sum - 120 * n;
        S.TopLine = std::max(S.TopLine - 2 * n, 0);
    } else {
        int n = -sum / 120;
        WheelRemainder = sum + 120 * n;
        S.TopLine = std::min(S.TopLine + 2 * n, TermMaxTopLine());
    }
    ScreenLockLeave();
}

void TermWheelReset() { WheelRemainder = 0; }
