// The console bridge: the entry points through which the runtime and the
// application write to the terminal and read its keys.
// ZemriSub/ConsoleCalls.h holds the calls the runtime makes.
#pragma once
#include <cstdint>

#include "ZemriSub/ConsoleCalls.h"

void ConsolePutChars(const uint8_t *bytes, int count);  // raw bytes, one lock
bool ConsoleKeyAvailable();
uint8_t ConsoleGetKey();
// The newline filter under ConsoleTracePutChar (also its time stamp's sink).
void ConsoleLinePut(uint8_t ch);

// The window thread after the user closed the window (WindowClosed set):
// waits until the program thread answers, by ending the process (then it
// waits for the end and never returns) or by returning from the program
// (ProgramReturned: it returns); when it has not answered within
// ExitAnswerMs, ends the process itself with exit status 1.
constexpr uint32_t ExitAnswerMs = 500;
constexpr uint32_t ExitAnswerPollMs = 5;
void TermAwaitProgramExit();

// A tap that sees every byte written through ConsolePutChar and
// ConsoleTracePutChar; null unless a test or a diagnostic installs one.
// The bytes reach the screen as well; the tap sees them as they were
// passed in (before line-end handling and time stamps).
extern void (*ConsoleTap)(uint8_t ch);
