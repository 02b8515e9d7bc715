// Painting the view by runs of equal cells: one text call per run, the
// colour, font and cell-line rules shared by both window implementations.
#include "terminal/TermWindowLogic.h"

#include <algorithm>

// Paints the visible rows of the line store by grouping neighbouring cells with equal attributes,
// colours and selection state into runs, so each run costs one Text call plus up to four edge
// Lines. TermRunLook turns a run's attributes into colours and a font; TermPaintView walks the
// visible rows, draws runs from the left column and fills what is left of each row. The blink
// phase is on for the first 375 ms of every 750.
bool TermBlinkPhaseOn(uint32_t milliClock) { return milliClock % 750 < 375; }

// While paused, fore and back swap for every cell. A selected run draws b text on f whatever its
// attributes; otherwise reverse does the same, and a blinking run in its off phase draws text in
// its background colour. The font is the first usable one of underline, bold, italic: bold plus
// underline with underline unusable gives bold.
RunLook TermRunLook(uint16_t attrs, TermColour fore, TermColour back, bool selected,
                    bool paused, bool blinkOn, const bool unusable[4])
{
    TermColour f = paused ? back : fore;
    TermColour b = paused ? fore : back;
    RunLook look;
    if (selected) {
        look.Background = f;
        look.Text = b;
    } else {
        bool reverse = (attrs & ATTR_REVERSE) != 0;
        look.Background = reverse ? f : b;
        if (reverse || ((attrs & ATTR_BLINK) && !blinkOn))
            look.Text = b;
        else
            look.Text = f;
    }
    look.LineColour = f;
    if ((attrs & ATTR_UNDERLINE) && !unusable[FontUnderlineVariant])
        look.Font = FontUnderlineVariant;
    else if ((attrs & ATTR_BOLD) && !unusable[FontBoldVariant])
        look.Font = FontBoldVariant;
    else if ((attrs & ATTR_ITALIC) && !unusable[FontItalicVariant])
        look.Font = FontItalicVariant;
    else
        look.Font = FontNormalVariant;
    return look;
}

// The selection is a rectangle, with rows and columns both inclusive.
static bool CellSelected(int row, int column, int top, int left, int bottom, int right)
{
    return row >= top && row <= bottom && column >= left && column <= right;
}

// Draws the runs of one store line from column `first` to `end` (exclusive)
// at height y; returns the x after the last run.
static int PaintLineRuns(const TermPainter *painter, int row, int first, int end, int y,
                         int cellWidth, int cellHeight, bool paused, bool blinkOn,
                         const bool unusable[4])
{
    const ScreenBufferRecord &S = ScreenBuffer;
    const ScreenLine &line = TermLine(row);
    int top = S.SelTop, left = S.SelLeft, bottom = S.SelBottom, right = S.SelRight;
    int x = 0;
    int j = first;
    while (j < end) {
        uint16_t attrs = line.Attrs[j];
        TermColour fore = line.Fore[j], back = line.Back[j];
        bool selected = CellSelected(row, j, top, left, bottom, right);
        // A run grows while the next cell matches in attributes, both colours and selection; cells
        // 0 to 4 equal and cell 5 selected give runs 0..4 and 5.
        int k = j + 1;
        while (k < end && line.Attrs[k] == attrs && line.Fore[k] == fore &&
               line.Back[k] == back && CellSelected(row, k, top, left, bottom, right) == selected)
            ++k;
        int w = (k - j) * cellWidth, h = cellHeight;
        RunLook look = TermRunLook(attrs, fore, back, selected, paused, blinkOn, unusable);
        painter->Text(painter->Context, x, y, w, h, &line.Chars[j], k - j, look.Text,
                      look.Background, look.Font);
        if (attrs & ATTR_LINE_TOP) painter->Line(painter->Context, x, y, x + w, y, look.LineColour);
        if (attrs & ATTR_LINE_LEFT) painter->Line(painter->Context, x, y, x, y + h, look.LineColour);
        // Bottom and right edges sit at h-1 and w-1 so they stay inside the run's box.
        if (attrs & ATTR_LINE_BOTTOM)
            painter->Line(painter->Context, x, y + h - 1, x + w, y + h - 1, look.LineColour);
        if (attrs & ATTR_LINE_RIGHT)
            painter->Line(painter->Context, x + w - 1, y, x + w - 1, y + h, look.LineColour);
        x += w;
        j = k;
    }
    return x;
}

void TermPaintView(const TermPainter *painter, int clientWidth, int updateTop, int updateBottom,
                   int cellWidth, int cellHeight, bool blinkOn, const bool unusable[4])
{
    const ScreenBufferRecord &S = ScreenBuffer;
    bool paused = OutputPaused;
    TermColour fill = paused ? S.ScreenFore : S.ScreenBack;
    int topLine = S.TopLine, leftColumn = S.LeftColumn;
    int visibleRows = S.VisibleRows, visibleColumns = S.VisibleColumns;
    for (int r = 0; topLine + r < topLine + visibleRows; ++r) {
        int i = topLine + r;
        int y = r * cellHeight;
        // Rows wholly outside [updateTop, updateBottom) are skipped: with cellHeight 16 and
        // updateTop 40, row 1 (16..32) is skipped and row 2 (32..48) is painted.
        if (y + cellHeight <= updateTop || y >= updateBottom) continue;
        const ScreenLine *line = (i >= 0 && i < S.LineCount && i < LineStorage) ? &TermLine(i) : nullptr;
        if (line && leftColumn >= 0 && leftColumn < line->Length) {
            int end = std::min({leftColumn + visibleColumns, line->Length, S.ColumnCount, ColumnStorage});
            int x = PaintLineRuns(painter, i, leftColumn, end, y, cellWidth, cellHeight, paused,
                                  blinkOn, unusable);
            // The fill is the screen foreground while paused, in step with the swap in
            // TermRunLook.
            if (x < clientWidth) painter->Fill(painter->Context, x, y, clientWidth - x, cellHeight, fill);
        } else {
            painter->Fill(painter->Context, 0, y, clientWidth, cellHeight, fill);
        }
    }
}
