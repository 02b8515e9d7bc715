// The controller simulator on Windows: no pty and no links (it opens a COM
// port through the serial layer); the console's Ctrl+C, Ctrl+Break and close
// set the stop request.
#include "platform/SimHost.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

static void SetReason(char *reason, int size, const char *text)
{
    if (reason && size > 0) snprintf(reason, static_cast<size_t>(size), "%s", text);
}

bool PlatSimPtyCreate(PlatSimPty *pty, char *reason, int size)
{
    pty->master = -1;
    pty->device[0] = 0;
    SetReason(reason, size, "a pty is not available on Windows (use --port N)");
    return false;
}

void PlatSimPtyClose(PlatSimPty *pty) { pty->master = -1; }
bool PlatSimPtyPeerOpen(const PlatSimPty *) { return false; }
int PlatSimPtyRead(PlatSimPty *, void *, int) { return -1; }
int PlatSimPtyWrite(PlatSimPty *, const void *, int, uint32_t) { return -1; }

bool PlatSimMakeLink(const char *, const char *, char *reason, int size)
{
    SetReason(reason, size, "links to a pty are not available on Windows");
    return false;
}

void PlatSimRemoveLink(const char *) {}

static std::atomic<bool> StopRequest{false};

static BOOL WINAPI OnConsoleEvent(DWORD)
{
    StopRequest = true;
    // Closing the console ends the process when this returns: give the main
    // loop a moment to tidy up first.
    Sleep(300);
    return TRUE;
}

void PlatSimStopInstall() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
bool PlatSimStopRequested() { return StopRequest; }
