// The in-memory byte source of the test harnesses, fuzz drivers and
// benchmarks: bytes handed out in place of the port's (the contract of
// ReceiveSource: the bytes read, 0, or -1), in pieces of a chosen size.
// Past the end it either starts over (a benchmark's endless stream) or hands
// out CR, ESC and 0 over and over, which end every payload (a line, the text
// of ESC C, the blocks of ESC F, a screenshot), so that a handler that wants
// more than it was given shows up (MemorySourceOverran) instead of hanging.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ZemriSub/Win32Serial.h"

enum class MemorySourcePieces {
    Fixed,      // up to the piece size a read
    FromInput,  // 1 to 64 bytes a read, chosen by the byte at the read position
};

enum class MemorySourceEnd {
    Filler,  // CR, ESC, 0 over and over, and MemorySourceOverran
    Repeat,  // the bytes again from the start
};

// Starts over with these bytes (copied), handed out in pieces of at most
// piece bytes (Fixed).
void MemorySourceSet(const std::string &bytes, MemorySourcePieces pieces = MemorySourcePieces::Fixed,
                     size_t piece = 4096, MemorySourceEnd end = MemorySourceEnd::Filler);
// More bytes after those queued.
void MemorySourceAppend(const std::string &bytes);
// The source: installed as ReceiveSource.
int32_t MemorySourceRead(CommPortHandle port, void *buffer, int32_t count);
// Bytes not yet handed out.
size_t MemorySourceLeft();
// True once the filler has begun.
bool MemorySourceOverran();
// Bytes handed out since MemorySourceSet (the filler not counted).
uint64_t MemorySourceHanded();
