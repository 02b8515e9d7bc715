// What the runtime needs of a console: the few calls through which it
// writes to the screen, reads a key and reports the exit. The runtime
// declares them and calls them; the terminal's console bridge provides them
// (terminal/Console.h), or the null console where no terminal is linked.
#pragma once
#include <cstdint>

void ConsolePutChar(uint8_t ch);       // raw byte to the screen
void ConsoleTracePutChar(uint8_t ch);  // line-end handling and time stamps
uint8_t ConsoleGetKeyEcho();           // waits for a key and shows it

// Called by the at-exit handler of the operating-system services: from now
// on a closed window no longer ends the process; and, when the exit cannot
// wait for the user, the last words on the screen.
void TermSetExitInProgress();
void TermAbortWait();
