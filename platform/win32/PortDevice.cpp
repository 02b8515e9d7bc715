// Serial ports on Windows are named by their COM number only, and a GUI
// program gets no termination signals.
#include "platform/PortDevice.h"

bool PlatPortIsDevicePath(const char *) { return false; }

uint16_t PlatBindPortDevice(const char *) { return 0; }

const char *PlatPortHelpLine() { return nullptr; }

void PlatCatchStopSignals(void (*)()) {}
