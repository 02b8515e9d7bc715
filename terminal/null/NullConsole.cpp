// The null console: a console with no screen behind it, for what links the
// runtime without the terminal (the runtime's and the libraries' tests, the
// console programs). What is written reaches only the tap; no key ever
// comes, so a wait for one returns at once with none.
#include "terminal/Console.h"

void (*ConsoleTap)(uint8_t ch) = nullptr;

static void Tap(uint8_t ch)
{
    if (ConsoleTap) ConsoleTap(ch);
}

void ConsolePutChar(uint8_t ch) { Tap(ch); }
void ConsoleTracePutChar(uint8_t ch) { Tap(ch); }
uint8_t ConsoleGetKeyEcho() { return 0; }

void TermSetExitInProgress() {}
void TermAbortWait() {}
