// The controller's trace history.
#include "SimTrace.h"

#include <cstdio>
#include <cstring>

#include "SimScale.h"
#include "platform/Platform.h"

struct TraceEntry {
    uint32_t ms;  // since the simulator started
    char name[24];
    int32_t gross;
    int32_t net;
};

// A ring: event n goes to slot n % 24, overwriting the oldest once 24 are held.
static TraceEntry Trace[TraceEvents];
static uint32_t TraceCount = 0;  // events recorded so far
// Taken when statics are initialised; ms subtracts it in unsigned arithmetic, so a wrap of the
// tick count still gives the right difference.
static uint32_t TraceStart = PlatTickCount();

void TraceEvent(const char *name)
{
    TraceEntry &entry = Trace[TraceCount % TraceEvents];
    entry.ms = PlatTickCount() - TraceStart;
    snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.gross = ScaleGross();
    entry.net = ScaleNet();
    ++TraceCount;
}

std::string TraceHistoryText()
{
    std::string text = "\r\nTRACE HISTORY  W-200  S/N 00417\r\n";
    text += "  NO  TIME          EVENT                     GROSS kg     NET kg\r\n";
    // Only the last 24 are held: after 30 events the lines run from number 7 to 30 and the end
    // line says 24 events.
    uint32_t first = TraceCount > TraceEvents ? TraceCount - TraceEvents : 0;
    for (uint32_t i = first; i < TraceCount; ++i) {
        const TraceEntry &entry = Trace[i % TraceEvents];
        uint32_t s = entry.ms / 1000;
        char line[128];
        // Hours take three digits: 3725500 ms prints 001:02:05.500.
        snprintf(line, sizeof line, "%4u  %03u:%02u:%02u.%03u  %-24s %10s %10s\r\n", i + 1, s / 3600, s / 60 % 60,
                 s % 60, entry.ms % 1000, entry.name, FormatKg(entry.gross).c_str(), FormatKg(entry.net).c_str());
        text += line;
    }
    char end[64];
    snprintf(end, sizeof end, "END OF TRACE (%u EVENTS)\r\n", TraceCount - first);
    text += end;
    return text;
}
