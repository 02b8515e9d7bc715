// The character writer: every byte of console output enters the store here.
// It handles the escape forms, the control bytes and UTF-8, stores
// characters, and at the end of every byte scrolls the store and tells the
// window thread what changed.
#include <cstring>

#include "terminal/Term.h"

#include "ZemriSub/ZemriSubPC.h"
#include "platform/Platform.h"
#include "terminal/FrontEnd.h"

thread_local EscapeStateRecord EscapeState;

// Set when an LF or a wrap moved the cursor onto the last window row while
// the view showed the bottom; taken by the end of the same write. Guarded by
// ScreenLock.
static bool ViewFollows = false;

static void TermPutCharLocked(uint8_t ch);

// The cursor goes to the next row (LF, wrap); the view follows when it
// showed the bottom.
static void NextRow()
{
    ScreenBufferRecord &S = ScreenBuffer;
    S.CursorRow += 1;
    if (S.CursorRow == S.TopLine + S.VisibleRows - 1 && S.CursorRow >= S.LineCount) ViewFollows = true;
}

// The cursor left the store: the oldest line is dropped and the text moves
// up under the view; a selection moves with its text.
static void ScrollStore()
{
    ScreenBufferRecord &S = ScreenBuffer;
    if (S.CursorRow != S.LineCount)
        DebugPrint("assert failed: CursorRow (%d) == LineCount (%d)", S.CursorRow, S.LineCount);
    if (S.LineCount > 0) {
        // The ring turns by one line: the oldest line's storage goes to the
        // end, empty, and the new last row starts empty too (the rows past
        // LineCount stay empty).
        ScreenLine &oldest = TermLine(0);
        S.FirstLine = S.FirstLine + 1 == LineStorage ? 0 : S.FirstLine + 1;
        std::memset(&TermLine(S.LineCount - 1), 0, sizeof(ScreenLine));
        if (&oldest != &TermLine(S.LineCount - 1)) std::memset(&oldest, 0, sizeof(ScreenLine));
    }
    S.CursorRow -= 1;
    if (S.SelTop >= 0 && S.SelLeft >= 0 && S.SelBottom >= 0 && S.SelRight >= 0) {
        if (S.SelTop > 0) {
            S.SelTop -= 1;
            S.SelBottom -= 1;
        } else {
            S.SelTop = -1;
            S.SelLeft = -1;
            S.SelBottom = -1;
            S.SelRight = -1;
        }
    }
    TermMarkDirty(S.RepaintDirty);
    TermMarkDirty(S.ScrollInfoDirty);
}

// UTF-8 decoding of one byte of the printable range; true when a character
// is complete (in *code).
static bool DecodeUtf8(uint8_t ch, uint16_t *code)
{
    EscapeStateRecord &E = EscapeState;
    if (ch < 0x80) {
        E.Utf8Active = false;
        *code = ch;
        return true;
    }
    if ((ch & 0xC0) == 0xC0) {
        if (ch >= 0xF8) {  // not a lead byte
            E.Utf8Active = false;
            *code = ch;
            return true;
        }
        if (ch >= 0xF0) {
            E.Utf8Expected = 4;
            E.Utf8Value = ch & 0x07;
        } else if (ch >= 0xE0) {
            E.Utf8Expected = 3;
            E.Utf8Value = ch & 0x0F;
        } else {
            E.Utf8Expected = 2;
            E.Utf8Value = ch & 0x1F;
        }
        E.Utf8Count = 1;
        E.Utf8Active = true;
        return false;
    }
    if (!E.Utf8Active) {  // a continuation byte on its own
        *code = ch;
        return true;
    }
    E.Utf8Value = static_cast<uint16_t>(E.Utf8Value << 6 | (ch & 0x3F));
    E.Utf8Count += 1;
    if (E.Utf8Count < E.Utf8Expected) return false;
    E.Utf8Active = false;
    *code = E.Utf8Value;
    return true;
}

static void StoreByte(uint8_t ch)
{
    ScreenBufferRecord &S = ScreenBuffer;
    // TermSetColumns and TermSetLineCapacity may leave the cursor one past
    // the end of the store: the write wraps and scrolls first.
    if (S.CursorColumn >= S.ColumnCount) {
        S.CursorColumn = 0;
        NextRow();
    }
    while (S.CursorRow >= S.LineCapacity) ScrollStore();

    ScreenLine &line = TermLine(S.CursorRow);
    const int column = S.CursorColumn;
    while (line.Length < column) {
        int c = line.Length;
        line.Chars[c] = ' ';
        line.Attrs[c] = 0;
        line.Fore[c] = S.ScreenFore;
        line.Back[c] = S.ScreenBack;
        line.Length = c + 1;
    }

    uint16_t code;
    if (!DecodeUtf8(ch, &code)) return;

    line.Chars[column] = code;
    line.Attrs[column] = S.TextAttributes;
    line.Fore[column] = S.CurrentFore;
    line.Back[column] = S.CurrentBack;
    if (column == line.Length) line.Length = column + 1;
    TermMarkDirty(S.RepaintDirty);
    S.CursorColumn = column + 1;
    if (S.CursorColumn >= S.ColumnCount) {
        S.CursorColumn = 0;
        NextRow();
    }
    PlatWindowHideCaretForWrite();
}

static void ControlByte(uint8_t ch)
{
    ScreenBufferRecord &S = ScreenBuffer;
    switch (ch) {
    case 0x07:  // BEL
        if (TermBellAllowed(PlatTickCount())) PlatBeep();
        break;
    case 0x08:  // BS
        TermGoto(S.CursorColumn - 1, S.CursorRow);
        break;
    case 0x09:  // HT
        // At least one cell; a wrap to column 0 ends the tab too.
        TermPutCharLocked(' ');
        while (S.CursorColumn % 8 != 0) TermPutCharLocked(' ');
        break;
    case 0x0A:  // LF
        NextRow();
        break;
    case 0x0C:  // FF
        TermClearScreen();
        break;
    case 0x0D:  // CR
        S.CursorColumn = 0;
        break;
    case 0x1B:  // ESC
        EscapeState.EscPending = true;
        break;
    default:
        break;
    }
}

// The escape forms: ESC letter x and ESC $ x show nothing, ESC [ collects a
// control sequence. True when the byte was taken by one of them.
static bool EscapeByte(uint8_t ch)
{
    EscapeStateRecord &E = EscapeState;
    if (E.EscPending) {
        E.EscPending = false;
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
            E.SkipAfterLetter = true;
        } else if (ch == '$') {
            E.SkipAfterDollar = true;
        } else if (ch == '[') {
            E.InCsi = true;
            E.CsiLength = 0;
            E.CsiBuffer[0] = 0;
        }
        return true;
    }
    if (E.SkipAfterLetter) {
        E.SkipAfterLetter = false;
        return true;
    }
    if (E.SkipAfterDollar) {
        E.SkipAfterDollar = false;
        return true;
    }
    if (!E.InCsi) return false;
    if (E.CsiLength < CsiBufferSize - 1) {
        E.CsiBuffer[E.CsiLength++] = static_cast<char>(ch);
        E.CsiBuffer[E.CsiLength] = 0;
    }
    if (ch >= 0x40 && ch <= 0x7E) {
        char text[CsiBufferSize];
        std::memcpy(text, E.CsiBuffer, sizeof text);
        E.CsiLength = 0;
        E.CsiBuffer[0] = 0;
        E.InCsi = false;
        TermRunControlSequence(text);
    }
    return true;
}

static void EndOfWrite()
{
    ScreenBufferRecord &S = ScreenBuffer;
    if (S.CursorRow >= S.LineCapacity) {
        // More than once only after the capacity was lowered under the cursor.
        while (S.CursorRow >= S.LineCapacity) ScrollStore();
    } else if (ViewFollows) {
        S.TopLine += 1;
        TermMarkDirty(S.RepaintDirty);
        TermMarkDirty(S.ScrollInfoDirty);
    }
    ViewFollows = false;
    if (S.CursorRow >= S.LineCount) {
        S.LineCount = S.CursorRow + 1;
        TermMarkDirty(S.ScrollInfoDirty);
    }
    TermMarkDirty(S.CaretDirty);
}

// One byte under ScreenLock, with the end of write. The tab's spaces come
// here directly: they must not wait for a pause while the lock is held.
static void TermPutCharLocked(uint8_t ch)
{
    ViewFollows = false;
    if (!EscapeByte(ch)) {
        if (ch < 0x20)
            ControlByte(ch);
        else
            StoreByte(ch);
    }
    EndOfWrite();
}

// Ends the process once the user has closed the window (unless an exit is
// already in progress or the program pumps its own messages).
static void EndIfClosed()
{
    if (WindowClosed && !ProgramPumpedMessages && !ExitInProgress) PlatExit(1);
}

// Output stops while the user pauses or selects; the lock is not held.
static void WaitWhileStopped()
{
    while (!WindowClosed && TermStopped()) PlatSleepMs(10);
    EndIfClosed();
}

// A drop left this thread's sequences unfinished: the notice and what
// follows it start from the ground state.
static void ResetSequences()
{
    uint32_t lastPump = EscapeState.LastPumpTime;
    EscapeState = EscapeStateRecord{};
    EscapeState.LastPumpTime = lastPump;
}

// The bytes dropped from this thread's held output, told once all the rest
// is on the screen: the line is then the last one the user sees.
static thread_local int64_t DroppedToTell = 0;

void TermReleaseHeld()
{
    static thread_local uint8_t part[4096];
    while ((TermHasHeld() || DroppedToTell > 0) && (!TermStopped() || WindowClosed)) {
        int64_t dropped = 0;
        int count = TermTakeHeld(part, static_cast<int>(sizeof part), &dropped);
        ScreenLockEnter();
        if (dropped > 0) {
            DroppedToTell += dropped;
            ResetSequences();
        }
        for (int i = 0; i < count; ++i) TermPutCharLocked(part[i]);
        if (!TermHasHeld() && DroppedToTell > 0) {
            char notice[96];
            TermHeldNotice(DroppedToTell, notice, static_cast<int>(sizeof notice));
            // On a line of its own.
            if (ScreenBuffer.CursorColumn != 0) {
                TermPutCharLocked('\r');
                TermPutCharLocked('\n');
            }
            for (const char *p = notice; *p; ++p) TermPutCharLocked(static_cast<uint8_t>(*p));
            DroppedToTell = 0;
        }
        ScreenLockLeave();
    }
}

// True when the bytes were held: the screen is stopped and this thread goes
// on. Otherwise the thread has waited for the end of the stop, and its held
// output is on the screen.
static bool HoldOrWait(const uint8_t *bytes, int count)
{
    // Nothing stopped, closed or held: the common case, the same result.
    if (!TermStopped() && !WindowClosed && !TermHasHeld()) return false;
    if (!TermHolding()) {
        // Held before (an exit has begun since): all of it first.
        do {
            WaitWhileStopped();
            TermReleaseHeld();
        } while (TermHasHeld() && !WindowClosed);
        return false;
    }
    EndIfClosed();
    if (!TermStopped() && TermHasHeld()) TermReleaseHeld();
    // Stopped, or stopped again while the held output was shown: the new
    // bytes wait behind the rest.
    if (TermStopped() || TermHasHeld()) {
        TermHoldBytes(bytes, count);
        return true;
    }
    return false;
}

void TermPutChar(uint8_t ch)
{
    if (HoldOrWait(&ch, 1)) return;
    ScreenLockEnter();
    TermPutCharLocked(ch);
    ScreenLockLeave();
}

// A run is short (a received line at most): a pause or a selection that
// starts during it takes effect at the next write. Printable ASCII outside
// the escape forms goes to the cursor line as a run (TermStoreRun); every
// other byte, and the byte that reaches the last column, takes the path of
// a single byte.
void TermPutChars(const uint8_t *bytes, int count)
{
    if (HoldOrWait(bytes, count)) return;
    ScreenLockEnter();
    for (int i = 0; i < count;) {
        TermPutCharLocked(bytes[i++]);
        if (i < count && TermRunByte(bytes[i])) i += TermStoreRun(bytes + i, count - i);
    }
    ScreenLockLeave();
}
