// The byte reader: hands out the controller's bytes one at a time from a
// 4096-byte buffer, and between bytes keeps everything else going: the
// keyboard, the window geometry, the port yielded to Corlift while its lock
// file exists, and the port reopened after it failed.
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/Keys.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Prompts.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Recording.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Settings.h"

#include "ZemriSub/OS.h"
#include "ZemriSub/Win32.h"
#include "platform/Platform.h"
#include "terminal/Term.h"

uint8_t ReceiveBuffer[ReceiveBufferSize];
int32_t ReceivePos = 0;
int32_t ReceiveCount = 0;
int32_t (*ReceiveSource)(CommPortHandle port, void *buffer, int32_t count) = ReadCommPort;
uint32_t (*ReceiveHook)(const uint8_t *bytes, int32_t count, uint32_t waitMs) = nullptr;

constexpr int ReopenAttempts = 200;

// A quiet port is waited on for at most 10 ms at a time: the first byte
// that arrives ends the wait, and the keys are polled after each wait. A
// source in place of the port (ReceiveSource other than ReadCommPort) is
// read every 10 ms instead, and every 100 ms once it has been quiet for a
// second with no key typed (a key brings back the 10 ms).
constexpr uint32_t QuietReadMs = 10;
constexpr uint32_t RestingReadMs = 100;
constexpr int QuietReadsBeforeRest = 100;
static int QuietReads = 0;

// Keys and geometry, between bytes and while waiting.
static void ServiceWindow()
{
    PollKeyboard();
    SaveWindowGeometry();
}

static void Put(const char *text) { SioPutText(&ConsoleOut, text); }

static void FlushFilesOwned()
{
    FilesEnter();
    FlushFiles();
    FilesLeave();
}

// While Corlift's lock file exists the port stays closed; afterwards it is
// reopened, and a port that will not open ends the program.
static void YieldToCorlift()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    CloseCommPort(PortHandle);
    PortHandle = InvalidCommPort;
    Put("\r\n");
    Put("<<< paused while Corlift uses comm port >>>");
    RecordEvent("port closed: paused while Corlift uses it");
    // The line is quiet for as long as the pause lasts.
    FlushFilesOwned();
    while (FileExists(LockFileName)) {
        PollKeyboard();
        PlatSleepMs(50);
    }
    Put(" <<< resuming >>>");
    Put("\r\n");
    for (int attempt = 1;; ++attempt) {
        PortHandle = OpenPort();
        if (PortHandle != InvalidCommPort) {
            RecordEvent("port reopened after the pause");
            return;
        }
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
    RecordEvent("port lost: waiting for it to be ready");
    FlushFilesOwned();
    // A port that can say why it will not open (a network port: refused,
    // no such host, timed out) says it, once each time the reason changes.
    for (;;) {
        PortHandle = OpenPort();
        if (PortHandle != InvalidCommPort) break;
        char reason[640];
        if (CommPortWaitProblem(static_cast<uint16_t>(PortNumber), reason, sizeof reason)) {
            Put("\r\n");
            Put(reason);
            Put("\r\n");
        }
        Put(".");
        PlatSleepMs(500);
    }
    Put("\r\n");
    Put("<<< Comm port ready >>>");
    RecordEvent("port reopened");
    Put("\r\n");
}

// The wait of a quiet line: the bytes that ended it (0 after the time
// limit, -1 when the port failed).
static int32_t QuietWait()
{
    // A script waiting beside the loop has its turn first and says how much
    // of the wait it leaves (less when it has something to do).
    if (ReceiveSource == ReadCommPort) {
        uint32_t ms = QuietReadMs;
        if (ReceiveHook) ms = ReceiveHook(ReceiveBuffer, 0, ms);
        return ReadCommPortWait(PortHandle, ReceiveBuffer, ReceiveBufferSize, ms);
    }
    // After a second of quiet the source is looked at less often. The
    // wait ends at once for a key; keys wait while the screen is stopped:
    // no wake for them then.
    if (QuietReads < QuietReadsBeforeRest) ++QuietReads;
    uint32_t ms = QuietReads < QuietReadsBeforeRest ? QuietReadMs : RestingReadMs;
    if (ReceiveHook) ms = ReceiveHook(ReceiveBuffer, 0, ms);
    if (TermStopped()) PlatSleepMs(ms);
    else KeyQueueWait(ms);
    return 0;
}

static void Refill()
{
    do {
        if (StringLength(LockFileName) > 0 && FileExists(LockFileName)) YieldToCorlift();
        ReceiveCount = ReceiveSource(PortHandle, ReceiveBuffer, ReceiveBufferSize);
        if (ReceiveCount == 0) {
            // A quiet line: what has been received so far goes to disk.
            FlushFilesOwned();
            ReceiveCount = QuietWait();
        }
        if (ReceiveCount < 0) {
            WaitForPort();
        } else if (ReceiveCount > 0) {
            QuietReads = 0;
            RecordReceived(ReceiveBuffer, ReceiveCount);
            if (ReceiveHook) ReceiveHook(ReceiveBuffer, ReceiveCount, 0);
        }
        if (KeyQueueHasByte()) QuietReads = 0;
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
