// The controller's trace history: the last events it went through, with
// their times, answered to "tracehistory\r".
#pragma once
#include <cstdint>
#include <string>

constexpr int TraceEvents = 24;

// Records an event now (its name, at most 23 characters kept) with the
// reading of the moment.
void TraceEvent(const char *name);
// The history as text lines ended by CR LF, oldest first.
std::string TraceHistoryText();
