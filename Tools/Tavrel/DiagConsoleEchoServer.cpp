// The echo server (Ctrl+R): every packet that arrives is shown and sent back
// unchanged, header included, so that an echo test at the far end of the
// line can check it. A packet ends when the line has been quiet for the gap
// the engineer gives. The key that stops the server stays queued: the key
// handling takes it next.
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Recording.h"

#include "platform/Platform.h"
#include "terminal/Console.h"

// The pause between two looks at the line.
constexpr uint32_t ServerSleepMs = 10;
// After the server, what still arrives is read and dropped for this long.
constexpr uint32_t DrainUs = 1000000;
constexpr uint32_t DrainSleepMs = 10;

static void Put(const char *text) { SioPutText(&ConsoleOut, text); }

// Reads on until the line has been quiet for the gap; the packet's length.
static int32_t CollectPacket(uint8_t *Buff, int32_t n, uint32_t gapUs)
{
    uint32_t last = MicroClock();
    while (MicroClock() - last < gapUs) {
        int32_t m = ReadPort(PortHandle, Buff + n, CommTestBufferSize - n);
        if (m < 0) {
            ReportCommError("<<< failed to read data from comm port >>> ");
            break;
        }
        if (m > 0) {
            last = MicroClock();
            n += m;
        }
    }
    return n;
}

static void SendBack(const uint8_t *Buff, int32_t n)
{
    int32_t sent = 0;
    uint32_t last = MicroClock();
    while (sent < n) {
        if (ConsoleKeyAvailable()) return;
        if (MicroClock() - last > EchoStallMs * 1000u) {
            Put("\r\n");
            Put("<<< comm port transmit timeout >>>");
            return;
        }
        int32_t w = WritePort(PortHandle, Buff + sent, n - sent);
        if (w < 0) {
            ReportCommError("<<< failed to write data to comm port >>> ");
            return;
        }
        if (w > 0) {
            last = MicroClock();
            sent += w;
        } else {
            PlatYield();
        }
    }
}

void EchoServer()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    uint8_t Buff[CommTestBufferSize] = {};

    Put("\r\n");
    Put("<<< running comm port echo server >>>");
    uint32_t gapUs = static_cast<uint32_t>(
                         PromptNumber("Enter delay (gap) between test packets (20ms-1000ms): ", 20, 1000)) *
                     1000u;
    Put("\r\n");
    Put("<<< press any key to stop >>>");
    Put("\r\n");

    while (!ConsoleKeyAvailable()) {
        int32_t n = ReadPort(PortHandle, Buff, CommTestBufferSize);
        if (n < 0) {
            ReportCommError("<<< failed to read data from comm port >>> ");
            break;
        }
        if (n > 0) {
            n = CollectPacket(Buff, n, gapUs);
            Put("\r\n");
            Put("[");
            PutHexBytes(Buff, n);
            Put("]");
            SendBack(Buff, n);
        }
        PlatSleepMs(ServerSleepMs);
    }

    // No key draining: the stopping key is left for the key handling.
    PutResuming();
    uint32_t start = MicroClock();
    while (MicroClock() - start < DrainUs) {
        if (ReadPort(PortHandle, Buff, CommTestBufferSize) <= 0) PlatSleepMs(DrainSleepMs);
    }
}
