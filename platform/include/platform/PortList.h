// The serial ports present on this machine, for a user looking for the one
// the controller is on, and the reason a port could not be opened.
#pragma once
#include <cstddef>
#include <cstdint>

// Calls put once per serial port present, in a stable order, with one line
// saying what the system knows of it (device, COM number, USB vendor,
// product and serial number, whether the user may open it). Returns the
// number of ports.
int PlatListPorts(void (*put)(const char *line, void *context), void *context);

// The ports' names alone, separated by ", ", into `names` (cut at `size`);
// the number of ports.
int PlatPortNames(char *names, size_t size);

// Where the listing looks: the device folder and the kernel's device tree
// ("/dev" and "/sys" on Linux). Null restores the default; for tests.
// Nothing on systems without such trees.
void PlatSetPortListRoots(const char *devices, const char *sysfs);

// One line saying why COM port `port` could not be opened at `baudRate`,
// given the system's error code of the failed open or line setting, when
// the user can act on it (no permission, no such device, held by another
// program, a speed the port cannot take); false and nothing written
// otherwise.
bool PlatPortOpenProblem(uint16_t port, uint32_t baudRate, int code, char *line, size_t size);
