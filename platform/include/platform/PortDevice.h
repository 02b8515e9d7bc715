// How a user may name the serial port on the command line beyond a COM
// port number, and the signals that stop the program.
#pragma once
#include <cstdint>

// True when the argument names a serial device by its path (on POSIX
// systems a path that begins with "/dev/"); never on Windows.
bool PlatPortIsDevicePath(const char *argument);

// Makes the device at `path` reachable as a COM port number for the serial
// port's open and returns that number; 0 when the platform has no such names.
uint16_t PlatBindPortDevice(const char *path);

// One more line for the help text about naming the port, or null.
const char *PlatPortHelpLine();

// Termination requests (SIGTERM, SIGINT, SIGHUP on POSIX systems) set the
// flag, as a user closing the window does; nothing on Windows.
void PlatCatchStopSignals(void (*onStop)());
