// Exit support: the at-exit handler's side (from the exit on, a closed
// window no longer ends the process, and the last output stays readable
// until the user closes the window), and the window thread's side of a
// close.
//
// One thread ends the process after a close: the program thread, which
// owns the files it writes. The window thread only asks (WindowClosed);
// the program thread answers at its next key poll or screen write, or by
// returning from the program. Only when it does not answer in time (it may
// sit in a blocking system call) does the window thread end the process
// itself; the at-exit handler then takes the program's files only from a
// thread that is not using them.
#include "terminal/Console.h"

#include "terminal/Term.h"

#include "platform/Platform.h"
#include "terminal/FrontEnd.h"

std::atomic<bool> ProgramReturned{false};

void TermSetExitInProgress() { ExitInProgress = true; }

void TermAbortWait()
{
    static const char text[] = "\r\n-- aborted";
    for (const char *p = text; *p; ++p) {
        uint8_t ch = static_cast<uint8_t>(*p);
        if (ConsoleTap) ConsoleTap(ch);
        TermPutChar(ch);
    }
    // Without a window nobody could ever close it: nothing to wait for.
    if (!WindowReady) return;
    if (!WindowClosed) TermShowWindow(PlatShowNormal);
    while (!WindowClosed) PlatSleepMs(50);
}

static bool ExitStarted() { return ExitInProgress || PlatExitStarted(); }

void TermAwaitProgramExit()
{
    for (uint32_t waited = 0;; waited += ExitAnswerPollMs) {
        // The process ends on the program thread: this thread has nothing
        // left to do and stays until the end, so that the exit never finds
        // it half gone.
        if (ExitStarted())
            for (;;) PlatSleepMs(1000);
        // The process entry waits for this thread.
        if (ProgramReturned) return;
        if (waited >= ExitAnswerMs) break;
        PlatSleepMs(ExitAnswerPollMs);
    }
    PlatExit(1);
}
