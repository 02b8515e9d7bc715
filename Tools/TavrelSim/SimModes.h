// What the simulator is doing on the line: the normal controller (readings,
// typed commands) or one of the comm-port peers of Tavrel's tests. A peer
// chosen on the command line stays until the simulator ends; one chosen
// from the menu ends by itself (time, quiet line, "stop").
#pragma once
#include <cstdint>
#include <string>

enum SimMode : uint8_t { ModeNormal, ModeEchoServer, ModeEchoClient, ModeSender, ModeModbus };

struct ModeRecord {
    SimMode mode;
    bool persistent;   // chosen on the command line
    bool started;      // false while the countdown before it runs
    uint32_t startAt;  // tick at which the countdown ends
};

extern ModeRecord Mode;

// A tick has reached `at` (ticks wrap after 49 days).
inline bool TimeReached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

const char *ModeName(SimMode mode);
// Enters a mode; it starts after delayMs (0: at once).
void ModeEnter(SimMode mode, bool persistent, uint32_t delayMs, uint32_t now);
// Back to the normal controller; the reason goes to standard output and,
// with `tell`, to the peer's screen (not when Tavrel may still be running
// the test, where the text would count as test data).
void ModeLeave(const std::string &why, bool tell = true);
// Bytes from the peer, routed by mode.
void ModeBytes(const uint8_t *bytes, int count, uint32_t now);
// Time passes: the countdown, the peer's own pace.
void ModeTick(uint32_t now);
