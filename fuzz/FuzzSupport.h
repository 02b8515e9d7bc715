// What the drivers that feed the receive path share: a private working
// folder (the data folder is made in it, the registry store lives in it),
// the input handed out as the serial port's bytes, and a source that, once
// the input has run out, still lets a handler that is mid-payload finish.
#pragma once
#include <cstddef>
#include <cstdint>

// Aborts with the message when the condition is false: a finding.
void FuzzCheck(bool condition, const char *what);

// Once per process: a fresh temporary folder as current directory, the
// registry store in it, the string heap, a log file. Before every input:
// no save file, an empty data folder and store, an empty receive buffer
// and line.
void FuzzPrepare();

// From now on ReceiveCommByte reads the bytes given (in pieces of varying
// size), then an endless filler of CR, ESC and 0 that ends every payload:
// a line, the text of ESC C, the blocks of ESC F, a screenshot.
void FuzzFeed(const uint8_t *data, size_t size);

// True once every input byte has been handed out and used (or the filler
// has begun): the driver stops after the current turn.
bool FuzzInputUsed();
