// The key poll of the program thread: shows the window on first use, pumps
// the thread's own messages at most once per tick of the coarse clock (and
// keeps pumping while output is paused or a selection is being dragged,
// unless the thread holds its output then), and ends the process once the
// user has closed the window. It runs on
// every received byte, so the usual answer, "nothing to do", costs a few
// loads; waits sleep instead of spinning.
#include "terminal/Term.h"

#include "platform/Platform.h"
#include "terminal/FrontEnd.h"

// How long a wait for the end of a pause sleeps between looks, and how long
// a wait for a key sleeps at most (a key ends the sleep at once; a closed
// window is noticed within this time).
constexpr uint32_t KeyWaitSleepMs = 10;
constexpr uint32_t KeyWaitLongestMs = 50;

static void NotePumped() { ProgramPumpedMessages = true; }

// True when a message was dispatched.
static bool PumpProgramMessages()
{
    bool dispatched = false;
    while (!WindowClosed) {
        // A thread that holds its output goes on while the screen is stopped.
        bool stalled = TermStopped() && !TermHolding();
        if (!stalled && PlatCoarseTickCount() == EscapeState.LastPumpTime) break;
        bool any = PlatPumpThreadMessages(NotePumped);
        if (any) dispatched = true;
        EscapeState.LastPumpTime = PlatCoarseTickCount();
        if (stalled && !any) PlatSleepMs(KeyWaitSleepMs);
    }
    return dispatched;
}

static void ShowOnFirstPoll()
{
    if (ShownByKeyPoll) return;
    ShownByKeyPoll = true;
    TermShowWindow(PlatShowNormal);
}

static void EndIfClosed()
{
    if (WindowClosed && !ExitInProgress) PlatExit(1);
}

// A thread that holds its output while the screen is stopped: its keys
// wait for the end of the stop too (what they do shows after the output
// held before them), and the end shows its held output.
static bool KeysWaitForScreen()
{
    if (!TermHolding()) return false;
    if (TermStopped()) return true;
    if (TermHasHeld()) TermReleaseHeld();
    return TermHasHeld();
}

bool TermKeyAvailable()
{
    ShowOnFirstPoll();
    PumpProgramMessages();
    EndIfClosed();
    if (KeysWaitForScreen()) return false;
    return KeyQueueHasByte();
}

uint8_t TermGetKey()
{
    ShowOnFirstPoll();
    while (KeysWaitForScreen()) {
        PumpProgramMessages();
        PlatSleepMs(KeyWaitSleepMs);
        EndIfClosed();
    }
    while (!KeyQueueHasByte()) {
        if (!PumpProgramMessages()) KeyQueueWait(KeyWaitLongestMs);
        EndIfClosed();
    }
    return KeyQueueTake();
}

uint8_t TermGetKeyEcho()
{
    uint8_t ch = TermGetKey();
    TermPutChar(ch);
    return ch;
}
