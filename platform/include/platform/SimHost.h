// What the controller simulator needs of the system besides the serial port:
// a pseudo-terminal whose far end another program opens as its serial line,
// a symbolic link that names it, and a stop request from the user or the
// system. POSIX has all of it; Windows has no pty (the simulator opens a COM
// port there) and no symbolic links for it.
#pragma once
#include <cstdint>

struct PlatSimPty {
    intptr_t master;  // our end, -1 when closed
    char device[64];  // the device the other program opens
};

// Makes a pty with a raw 8-bit line and keeps its master end. False when the
// system has none or it cannot be made; `reason` then holds a one-line text.
bool PlatSimPtyCreate(PlatSimPty *pty, char *reason, int size);
void PlatSimPtyClose(PlatSimPty *pty);
// True while some program holds the device open.
bool PlatSimPtyPeerOpen(const PlatSimPty *pty);
// Takes what has arrived without waiting: the count read, 0 when nothing has
// (or nobody holds the device), -1 on an error.
int PlatSimPtyRead(PlatSimPty *pty, void *buffer, int count);
// Writes all bytes, waiting at most waitMs in total for room: the count
// written (less than count when the wait ran out), -1 on an error.
int PlatSimPtyWrite(PlatSimPty *pty, const void *buffer, int count, uint32_t waitMs);

// Makes `path` a symbolic link to `target`, replacing a symbolic link that is
// there already (never a plain file). False with a one-line reason otherwise.
bool PlatSimMakeLink(const char *target, const char *path, char *reason, int size);
// Removes `path` when it is a symbolic link.
void PlatSimRemoveLink(const char *path);

// From now on Ctrl+C, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break and closing the
// console on Windows) set the stop request instead of ending the process.
void PlatSimStopInstall();
bool PlatSimStopRequested();
