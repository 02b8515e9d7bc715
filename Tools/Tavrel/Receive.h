// The receive loop: the bytes from the port, the line being shown and the
// controller's in-band commands. Everything runs on the main thread,
// between two received bytes.
#pragma once
#include <cstdint>

#include "ZemriSub/Win32Serial.h"

constexpr int ReceiveBufferSize = 4096;
constexpr int LineBufferLimit = 1000;

extern uint8_t ReceiveBuffer[ReceiveBufferSize];
extern int32_t ReceivePos;
extern int32_t ReceiveCount;
// The printable bytes of the current line (at most LineBufferLimit).
extern char LineBuffer[LineBufferLimit];
extern int16_t LineLength;
extern int16_t GraphLineCounter;

// Where the refill reads from: ReadCommPort unless a test or a benchmark
// puts another source here (same contract: bytes read, 0, or -1).
extern int32_t (*ReceiveSource)(CommPortHandle port, void *buffer, int32_t count);

// What runs beside the loop (a script) learns here what each read of the
// port took (count 0: a quiet turn) and may shorten the wait that follows a
// quiet turn (waitMs in, the wait to use out). Null: nothing beside it.
extern uint32_t (*ReceiveHook)(const uint8_t *bytes, int32_t count, uint32_t waitMs);

void ReceiveLoop();
// One turn of the loop: the next byte and everything it starts (an escape
// command reads its payload too).
void ReceiveOneByte();
uint8_t ReadCommByte();
// The byte after ESC; 1 for the letters with a meaning, else 0.
int EscapeCommand(uint8_t letter);
void PrintTimestamp();   // ESC T
void PrintGraphLine();   // ESC G
void SaveFileCommand();  // ESC L
