// The null front end: a window that never exists, for what links the
// terminal without a display (the terminal's and the application's tests,
// the fuzz drivers). Every call is what terminal/FrontEnd.h promises while
// no window exists: a no-op, or failure.
#include "terminal/FrontEnd.h"

#include <string>

#include "platform/Platform.h"
#include "terminal/Term.h"

std::atomic<bool> WindowReady{false};
std::atomic<bool> ReadersStop{false};
std::atomic<int> ExitCode{0};
std::atomic<int> CellWidth{0};
std::atomic<int> CellHeight{0};

int TermWindowThread(const char *)
{
    ExitCode = 1;
    WindowClosed = true;
    return -1;
}

bool PlatWindowExists() { return false; }
void PlatWindowShow(int) {}
void PlatWindowSetTitle(const char *) {}
void PlatWindowMove(int, int, int, int) {}

bool PlatWindowGetRect(int *x, int *y, int *width, int *height)
{
    *x = *y = *width = *height = 0;
    return false;
}

void PlatWindowOuterSize(int, int, int *width, int *height) { *width = *height = 0; }
void PlatWindowPlace(int, int, int, int) {}
void PlatWindowSizeCells(int, int) {}
void PlatWindowPostCaretType(int) {}
void PlatWindowSetFont(const char *, int) {}
void PlatWindowEmbed(uintptr_t) {}
void PlatWindowArmBlinkTimer(bool, uint32_t) {}
void PlatWindowHideCaretForWrite() {}
void PlatWindowWake() {}
bool PlatPumpThreadMessages(void (*)()) { return false; }

// Without a display the text goes to the standard error stream.
void PlatWindowMessageBox(const char *text, const char *caption)
{
    std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "") + "\n";
    PlatWriteStderr(line.data(), static_cast<int>(line.size()));
}

void PlatBeep() {}
