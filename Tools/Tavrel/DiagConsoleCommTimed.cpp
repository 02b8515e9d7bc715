// Port transfers with a time limit, and the report of a port error the
// comm-port tools show.
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Recording.h"

#include "ZemriSub/Win32.h"
#include "platform/Platform.h"

void ReportCommError(const char *text)
{
    // Both taken before anything is written, which could change them.
    int code = LastErrorCode();
    DynamicString reason = LastErrorText();
    SioPutText(&ConsoleOut, "\r\n");
    SioPutText(&ConsoleOut, text);
    SioPutHex32(&ConsoleOut, static_cast<uint32_t>(code));
    SioPutText(&ConsoleOut, " ");
    SioPutString(&ConsoleOut, reason);
    StringRelease(&reason);
}

// Both loops give up at the limit counted from the start of the call, not
// from the last byte; an empty turn lets the peer (and everything else) run.

int32_t ReadCommTimed(CommPortHandle port, void *buffer, int32_t count, uint32_t limitMs)
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    uint32_t start = MicroClock();
    int32_t done = 0;
    while (done < count && MicroClock() - start < limitMs * 1000u) {
        int32_t n = ReadPort(port, bytes + done, count - done);
        if (n < 0) {
            ReportCommError("<<< failed to read data from comm port >>> ");
            return -1;
        }
        if (n == 0) PlatYield();
        done += n;
    }
    return done;
}

int32_t WriteCommTimed(CommPortHandle port, const void *buffer, int32_t count, uint32_t limitMs)
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    uint32_t start = MicroClock();
    int32_t done = 0;
    while (done < count && MicroClock() - start < limitMs * 1000u) {
        int32_t n = WritePort(port, bytes + done, count - done);
        if (n < 0) {
            ReportCommError("<<< failed to write data from comm port >>> ");
            return -1;
        }
        if (n == 0) PlatYield();
        done += n;
    }
    return done;
}
