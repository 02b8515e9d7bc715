// Output held while the screen is stopped (Ctrl+S, or the mouse button held
// for a selection). A thread that must not stop (the receive loop's: the
// line has no flow control, and what the controller sends meanwhile would
// be lost) keeps running: its screen output waits here, the picture stays
// as it is, and the output goes to the screen when the stop ends. The
// bound keeps the newest output: past it the oldest is dropped, from there
// to the next line start, and one line after the rest says how much was not
// shown.
#include <cstdio>
#include <cstring>

#include "terminal/Term.h"

// The record has no destructor: the exit handlers write through it after
// the exiting thread's own objects are gone, and its ring, made on first
// use, stays until the process ends.
struct HoldRecord {
    bool Enabled;
    uint8_t *Ring;              // HoldLimit bytes once used
    int Start;                  // oldest held byte
    int Count;
    int64_t Dropped;            // bytes dropped since the last release
    int SkipLeft;               // dropping goes on up to the next LF, this far
};

// How far a drop goes on looking for the next line start.
constexpr int HoldSkipLimit = 1000;

static thread_local HoldRecord Hold = {};

void TermHoldWhileStopped(bool on) { Hold.Enabled = on; }

bool TermHolding() { return Hold.Enabled && !ExitInProgress; }

bool TermHasHeld() { return Hold.Count > 0 || Hold.Dropped > 0; }

static void DropOldest(int count)
{
    Hold.Start = (Hold.Start + count) % HoldLimit;
    Hold.Count -= count;
    Hold.Dropped += count;
}

// After a drop the held output starts inside a line: it goes on to the
// next line start (the LF is dropped too), as far as it is held.
static void DropToLineStart()
{
    while (Hold.SkipLeft > 0 && Hold.Count > 0) {
        uint8_t ch = Hold.Ring[Hold.Start];
        DropOldest(1);
        Hold.SkipLeft = ch == '\n' ? 0 : Hold.SkipLeft - 1;
    }
}

void TermHoldBytes(const uint8_t *bytes, int count)
{
    if (count <= 0) return;
    if (!Hold.Ring) Hold.Ring = new uint8_t[HoldLimit];
    if (count > HoldLimit) {
        Hold.Dropped += count - HoldLimit;
        Hold.SkipLeft = HoldSkipLimit;
        bytes += count - HoldLimit;
        count = HoldLimit;
    }
    int excess = Hold.Count + count - HoldLimit;
    if (excess > 0) {
        DropOldest(excess);
        Hold.SkipLeft = HoldSkipLimit;
    }
    for (int i = 0; i < count; ++i) {
        int at = (Hold.Start + Hold.Count) % HoldLimit;
        Hold.Ring[at] = bytes[i];
        ++Hold.Count;
    }
    DropToLineStart();
}

void TermHeldNotice(int64_t dropped, char *text, int size)
{
    std::snprintf(text, static_cast<size_t>(size), "<<< %lld bytes not shown while the screen was stopped >>>\r\n",
                  static_cast<long long>(dropped));
}

int TermTakeHeld(uint8_t *out, int size, int64_t *dropped)
{
    Hold.SkipLeft = 0;
    *dropped = Hold.Dropped;
    Hold.Dropped = 0;
    int n = Hold.Count < size ? Hold.Count : size;
    for (int i = 0; i < n; ++i) out[i] = Hold.Ring[(Hold.Start + i) % HoldLimit];
    Hold.Start = (Hold.Start + n) % HoldLimit;
    Hold.Count -= n;
    return n;
}
