// The steady sender (the peer of Tavrel's speed test): text at a chosen
// number of bytes per second, paced against the clock so that every second
// carries the rate however the main loop is scheduled.
#include <cstdio>

#include "SimLink.h"
#include "SimModes.h"
#include "SimPeers.h"

SenderRecord Sender;

// Lines of the stream: 62 characters and CR LF.
constexpr int SenderLine = 64;
// More than this behind (the line took nothing for a while): the backlog is
// dropped rather than sent in one burst.
constexpr uint32_t MaxBacklogMs = 1000;

void SenderStart(uint32_t rate, uint32_t seconds, uint32_t now)
{
    Sender = SenderRecord{};
    Sender.rate = rate ? rate : 1;
    Sender.seconds = seconds;
    Sender.startedAt = now;
    Sender.lastReport = now;
}

std::string SenderText(uint64_t offset, int count)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string out;
    out.reserve(static_cast<size_t>(count));
    for (uint64_t at = offset; at < offset + static_cast<uint64_t>(count); ++at) {
        uint64_t column = at % SenderLine;
        if (column == SenderLine - 2) out.push_back('\r');
        else if (column == SenderLine - 1) out.push_back('\n');
        else out.push_back(digits[(column + at / SenderLine) % 62]);
    }
    return out;
}

void SenderTick(uint32_t now)
{
    uint32_t elapsed = now - Sender.startedAt;
    if (Sender.seconds && elapsed >= Sender.seconds * 1000u) {
        char why[128];
        snprintf(why, sizeof why, "steady sender ended: %llu bytes in %u s",
                 static_cast<unsigned long long>(Sender.sent), Sender.seconds);
        ModeLeave(why, false);
        return;
    }
    uint64_t due = static_cast<uint64_t>(Sender.rate) * elapsed / 1000;
    uint64_t backlog = static_cast<uint64_t>(Sender.rate) * MaxBacklogMs / 1000;
    if (due > Sender.sent + backlog) {
        SimReport("steady sender: the line fell behind; %llu bytes skipped",
                  static_cast<unsigned long long>(due - Sender.sent));
        Sender.sent = due;
    }
    while (Sender.sent < due) {
        uint64_t n = due - Sender.sent;
        if (n > 4096) n = 4096;
        std::string chunk = SenderText(Sender.sent, static_cast<int>(n));
        if (!LinkWrite(chunk.data(), static_cast<int>(chunk.size()))) break;
        Sender.sent += n;
    }
    if (now - Sender.lastReport >= 5000) {
        Sender.lastReport = now;
        SimReport("steady sender: %llu bytes in %u.%03u s (rate %u bytes/s)",
                  static_cast<unsigned long long>(Sender.sent), elapsed / 1000, elapsed % 1000, Sender.rate);
    }
}
