// tavrelview's lines: a recording's packets as time-stamped text or hex,
// received data optionally joined and split into lines at CR or at a gap,
// filtered by direction. The output depends on the recording and the
// options only, so that it can be compared in tests and bug reports.
#pragma once
#include <cstdint>
#include <string>

#include "libGeneric/Capture.h"

enum ViewTime : uint8_t {
    ViewTimeAbsolute,  // date and time of day, UTC, to the microsecond
    ViewTimeStart,     // seconds since the recording's first packet
    ViewTimeDelta,     // seconds since the previous line
};

struct ViewOptions {
    ViewTime Time;
    bool Hex;            // hex and text side by side, 16 bytes a row
    bool SplitAtCR;      // received data joined, a line ends after CR (and an LF right after it)
    uint32_t GapMs;      // received data joined, a line ends at a gap longer than this (0: no gap rule)
    bool ShowReceived;
    bool ShowSent;
    bool ShowEvents;
};

// The options without any given: time since the start, text, one line per
// packet, everything shown.
ViewOptions ViewDefaults();

struct ViewState {
    ViewOptions Options;
    bool Started;
    uint64_t First;         // time of the first packet
    uint64_t Previous;      // time of the previous line
    bool HeaderShown;
    // Received bytes waiting to become a line.
    std::string Pending;
    uint64_t PendingTime;   // of its first byte
    uint64_t LastReceived;  // of the last packet that added to it
    bool PendingEndsAtCR;   // ended at CR: only an LF may still join it
};

void ViewStart(ViewState *state, const ViewOptions *options);
// The lines for one packet go to out (each ends with "\n").
void ViewRecord(ViewState *state, const CaptureReader *reader, const CaptureRecord *record, std::string *out);
// What is still pending at the end of the recording.
void ViewFinish(ViewState *state, std::string *out);

// "2026-12-13 04:08:35.473450" for microseconds since 1970 (UTC).
std::string ViewDateTime(uint64_t micros);
// The bytes as text: printable ASCII as it is, "\" as "\\", CR, LF, TAB
// and ESC as \r, \n, \t, \e, every other byte as \xHH.
std::string ViewEscape(const uint8_t *bytes, size_t count);
