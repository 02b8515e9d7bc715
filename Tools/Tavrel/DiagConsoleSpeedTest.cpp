// The speed test (Ctrl+W): counts what arrives in each second and shows it
// as Kbytes per second until a key is pressed.
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Recording.h"

#include "platform/Platform.h"
#include "terminal/Console.h"

constexpr uint32_t SecondMs = 1000;
constexpr uint32_t IdleWaitMs = 50;

static void Put(const char *text) { SioPutText(&ConsoleOut, text); }

void PutSpeedLine(int32_t bytesPerSecond)
{
    Put("\r\n");
    // Bytes per second with a point before the last three digits: Kbytes.
    SioPutIntFormatted(&ConsoleOut, bytesPerSecond, 0, 0, 1, 3, 0);
    Put(" Kbytes/second");
}

void SpeedTest()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    uint8_t RecvBuff[CommTestBufferSize] = {};
    bool stopped = false;

    Put("\r\n");
    Put("<<< testing comm port speed >>>");
    Put("\r\n");
    Put("<<< press any key to stop >>>");
    Put("\r\n");

    while (!stopped && !ConsoleKeyAvailable()) {
        int32_t total = 0;
        uint32_t t0 = PlatTickCount();
        // The port is waited on, never longer than the rest of the second
        // or the idle wait (the keys are looked at that often): what
        // arrives is taken at once, and a quiet line costs nothing.
        uint32_t elapsed;
        while ((elapsed = PlatTickCount() - t0) < SecondMs && !ConsoleKeyAvailable()) {
            uint32_t wait = SecondMs - elapsed < IdleWaitMs ? SecondMs - elapsed : IdleWaitMs;
            int32_t n = ReadPortWait(PortHandle, RecvBuff, CommTestBufferSize, wait);
            if (n < 0) {
                ReportCommError("<<< failed to read data from comm port >>> ");
                stopped = true;
                break;
            }
            total += n;
        }
        // The unfinished second is not shown.
        if (stopped || ConsoleKeyAvailable()) break;
        PutSpeedLine(total);
    }
    DrainKeys();
    PutResuming();
}
