// The session recording (-R): a capture file beside the log with every byte
// that crosses the line both ways, when it crossed, and the port's events.
// Without -R nothing here does anything.
#pragma once
#include <cstdint>

#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/Win32Serial.h"

// Set by -R.
extern uint8_t RecordSession;

// Opens the capture file beside the log (its base name, extension pcapng)
// and names it on the console. A file that cannot be made costs one console
// line; the session goes on without it.
void OpenRecording(DynamicString logFileName);
void FlushRecording();
void CloseRecording();

void RecordReceived(const void *bytes, int32_t count);
void RecordSent(const void *bytes, int32_t count);
void RecordEvent(const char *text);
// A key command: before it runs (done false) and after (done true). Other
// keys are not events (they are recorded as the bytes sent).
void RecordKeyCommand(uint8_t key, bool done);

// The port as the comm-port tools use it: ReadCommPort and WriteCommPort,
// with what they moved recorded.
int32_t ReadPort(CommPortHandle port, void *buffer, int32_t count);
int32_t WritePort(CommPortHandle port, const void *buffer, int32_t count);
