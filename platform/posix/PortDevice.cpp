// Serial devices named by path, and the termination signals, on POSIX
// systems.
#include "platform/PortDevice.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The COM port number a device path is bound to: above every real port
// number a user would give, so it never hides one.
constexpr uint16_t BoundPortNumber = 999;

bool PlatPortIsDevicePath(const char *argument)
{
    return argument && std::strncmp(argument, "/dev/", 5) == 0;
}

uint16_t PlatBindPortDevice(const char *path)
{
    char variable[32];
    std::snprintf(variable, sizeof variable, "PONDRACOM%d", static_cast<int>(BoundPortNumber));
    if (setenv(variable, path, 1) != 0) return 0;
    return BoundPortNumber;
}

const char *PlatPortHelpLine()
{
    return "port: or the path of a device, such as /dev/ttyUSB0";
}

static void (*StopRequested)() = nullptr;

static void OnStopSignal(int) { if (StopRequested) StopRequested(); }

void PlatCatchStopSignals(void (*onStop)())
{
    StopRequested = onStop;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}
