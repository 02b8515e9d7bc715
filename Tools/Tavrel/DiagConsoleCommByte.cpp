// The byte reader: hands out the controller's bytes one at a time from a
// 4096-byte buffer, and between bytes keeps everything else going: the
// keyboard, the window geometry, the port yielded to Corlift while its lock
// file exists, and the port reopened after it failed.
#include "Tools/Tavrel/DiagConsole.h"

#include "Tools/Tavrel/Tavrel.h"
#include "ZemriSub/OS.h"
#include "ZemriSub/Win32.h"
#include "platform/Platform.h"

uint8_t ReceiveBuffer[ReceiveBufferSize];
int32_t ReceivePos = 0;
int32_t ReceiveCount = 0;
int32_t (*ReceiveSource)(CommPortHandle port, void *buffer, int32_t count) = ReadCommPort;

constexpr int ReopenAttempts = 200;

// Keys and geometry, between bytes and while waiting.
static void ServiceWindow()
{
    PollKeyboard();
    SaveWindowGeometry();
}

static void Put(const char *text) { SioPutText(&ConsoleOut, text); }

// While Corlift's lock file exists the port stays closed; afterwards it is
// reopened, and a port that will not open ends the program.
static void YieldToCorlift()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    CloseCommPort(PortHandle);
    PortHandle = InvalidCommPort;
    Put("\r\n");
    Put("<<< paused while Corlift uses comm port >>>");
    // The line is quiet for as long as the pause lasts.
    FlushFiles();
    while (FileExists(LockFileName)) {
        PollKeyboard();
        PlatSleepMs(50);
    }
    Put(" <<< resuming >>>");
    Put("\r\n");
    for (int attempt = 1;; ++attempt) {
        PortHandle = OpenPort();
        if (PortHandle != InvalidCommPort) return;
        if (attempt == ReopenAttempts) {
            DynamicString text = LastErrorText();
            FatalErrorPrompt(text);
        }
        PlatSleepMs(50);
    }
}

// After a failed read: wait as long as it takes for the port to open again.
static void WaitForPort()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    CloseCommPort(PortHandle);
    PortHandle = InvalidCommPort;
    Put("\r\n");
    Put("<<< Waiting for comm port to be ready >>>");
    FlushFiles();
    for (;;) {
        PortHandle = OpenPort();
        if (PortHandle != InvalidCommPort) break;
        Put(".");
        PlatSleepMs(500);
    }
    Put("\r\n");
    Put("<<< Comm port ready >>>");
    Put("\r\n");
}

static void Refill()
{
    do {
        if (StringLength(LockFileName) > 0 && FileExists(LockFileName)) YieldToCorlift();
        ReceiveCount = ReceiveSource(PortHandle, ReceiveBuffer, ReceiveBufferSize);
        if (ReceiveCount < 0) {
            WaitForPort();
        } else if (ReceiveCount == 0) {
            // A quiet line: what has been received so far goes to disk.
            FlushFiles();
            PlatSleepMs(10);
        }
        ServiceWindow();
    } while (ReceiveCount < 1);
    ReceivePos = 0;
}

uint8_t ReadCommByte()
{
    ServiceWindow();
    if (ReceivePos >= ReceiveCount) Refill();
    return ReceiveBuffer[ReceivePos++];
}
