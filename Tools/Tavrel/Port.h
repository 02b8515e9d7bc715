// The port the program talks to: its handle, its name and how it is opened.
#pragma once
#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/Win32Serial.h"

extern CommPortHandle PortHandle;
// The port's name wherever the program shows or files it: "COM" and the
// number, or the base name of a device given by its path (ttyUSB0).
extern DynamicString PortName;

// Opens the port with the settings (read time-out 0); the handle, or
// InvalidCommPort.
CommPortHandle OpenPort();
