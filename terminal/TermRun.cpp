// Runs of printable ASCII written as a run: what the byte-at-a-time writer
// does for each of them, done once for the whole run. A run stops before the
// last column of the line, so wrapping, scrolling and the view stay with
// the writer of single bytes; within the line every byte would only store
// its cell, move the cursor one column right and set the same flags.
#include "terminal/Term.h"

#include "terminal/FrontEnd.h"

bool TermRunByte(uint8_t ch) { return ch >= 0x20 && ch < 0x7F; }

// The caller holds ScreenLock and has just written one byte through the
// writer of single bytes.
int TermStoreRun(const uint8_t *bytes, int count)
{
    ScreenBufferRecord &S = ScreenBuffer;
    const EscapeStateRecord &E = EscapeState;
    if (E.EscPending || E.SkipAfterLetter || E.SkipAfterDollar || E.InCsi) return 0;
    const int column = S.CursorColumn;
    if (S.CursorRow >= S.LineCapacity || column >= S.ColumnCount - 1) return 0;
    int room = S.ColumnCount - 1 - column;
    int n = 0;
    while (n < count && n < room && TermRunByte(bytes[n])) ++n;
    if (n == 0) return 0;

    ScreenLine &line = TermLine(S.CursorRow);
    const TermColour screenFore = S.ScreenFore;
    const TermColour screenBack = S.ScreenBack;
    for (int c = line.Length; c < column; ++c) {
        line.Chars[c] = ' ';
        line.Attrs[c] = 0;
        line.Fore[c] = screenFore;
        line.Back[c] = screenBack;
    }
    if (line.Length < column) line.Length = column;

    const uint16_t attrs = S.TextAttributes;
    const TermColour fore = S.CurrentFore;
    const TermColour back = S.CurrentBack;
    uint16_t *chars = &line.Chars[column];
    uint16_t *attrCells = &line.Attrs[column];
    TermColour *foreCells = &line.Fore[column];
    TermColour *backCells = &line.Back[column];
    for (int i = 0; i < n; ++i) {
        chars[i] = bytes[i];
        attrCells[i] = attrs;
        foreCells[i] = fore;
        backCells[i] = back;
    }
    if (line.Length < column + n) line.Length = column + n;
    EscapeState.Utf8Active = false;
    S.CursorColumn = column + n;
    TermMarkDirty(S.RepaintDirty);
    PlatWindowHideCaretForWrite();
    if (S.CursorRow >= S.LineCount) {
        S.LineCount = S.CursorRow + 1;
        TermMarkDirty(S.ScrollInfoDirty);
    }
    TermMarkDirty(S.CaretDirty);
    return n;
}
