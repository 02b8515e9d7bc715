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
// The line is quiet: what the recording holds goes to disk. (Besides, a
// record written 0.2 s or more after the oldest one waiting writes them
// all out: steady traffic reaches the disk too.)
void RecordingQuiet();
void CloseRecording();

void RecordReceived(const void *bytes, int32_t count);
void RecordSent(const void *bytes, int32_t count);
void RecordEvent(const char *text);
// Around the handling of a key: a key command is an event (the comm-port
// tools get one when they start and one when they end); every byte that
// crosses the line meanwhile (a typed key, a request, a tool's packets) is
// marked with the comment "key", so that a playback can tell it from what
// the receive loop took and answered.
// Ctrl+L's event comes from the key's command, which says what it did:
// "key command Ctrl+L save file" and what (" on: ", " off: " or " not
// opened: ") with the save file's name.
void RecordKeyBegin(uint8_t key);
void RecordKeyEnd(uint8_t key);
void RecordSaveFileKey(const char *what, DynamicString name);
// The keys that are commands outside the key codes: the Delete key (clears
// the screen), and Ctrl+S and Ctrl+C, which the window handles and the
// program thread records when it sees them ("key command Ctrl+S pause" and
// "... pause ended", "key command Ctrl+C copy").
void RecordDeleteKey();
void RecordPauseKey(bool paused);
void RecordCopyKey();

// The port as the comm-port tools use it: ReadCommPort and WriteCommPort,
// with what they moved recorded.
int32_t ReadPort(CommPortHandle port, void *buffer, int32_t count);
int32_t WritePort(CommPortHandle port, const void *buffer, int32_t count);
// ReadCommPortWait, recorded the same way.
int32_t ReadPortWait(CommPortHandle port, void *buffer, int32_t count, uint32_t waitMs);
