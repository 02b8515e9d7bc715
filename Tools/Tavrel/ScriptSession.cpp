// The script beside the session: started after the port and the log, run in
// turns from the receive loop's hook, its end reported in one line; without
// a window the program ends with the script's result.
#include "Tools/Tavrel/Script.h"

#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/ScriptBinding.h"
#include "Tools/Tavrel/ScriptOutput.h"
#include "Tools/Tavrel/ScriptState.h"
#include "Tools/Tavrel/Settings.h"
#include "ZemriSub/ZemriSubPC.h"
#include "platform/Platform.h"
#include "terminal/Term.h"

#include <cstdio>
#include <cstring>

DynamicString ScriptFile = 0;
uint8_t ScriptUnrestricted = 0;
int32_t ScriptLimitSeconds = 0;

// How often a port that is not there yet is tried without a window.
constexpr uint32_t PortRetryMs = 500;

static uint32_t LimitSeconds()
{
    return static_cast<uint32_t>(ScriptLimitSeconds > 0 ? ScriptLimitSeconds : ScriptDefaultLimitSeconds);
}

// The script's end: one line; without a window, the program's end.
static void ScriptEnded()
{
    ReceiveHook = nullptr;
    char line[sizeof Script.message + 40];
    const char *message = Script.message;
    if (Script.result == ScriptPassed)
        std::snprintf(line, sizeof line, "Script passed%s%s", *message ? ": " : "", message);
    else if (Script.result == ScriptFailed)
        std::snprintf(line, sizeof line, "Script failed%s%s", *message ? ": " : "", message);
    else
        std::snprintf(line, sizeof line, "Script error: %s", message);
    ScriptSay(line, std::strlen(line));
    ScriptResultsClose();
    if (!RunWithoutWindow) return;
    ScriptStdoutFlush();
    // No window to wait for: the exit hook closes the files and returns.
    WindowClosed = true;
    PlatExit(Script.result);
}

static uint32_t ScriptHook(const uint8_t *bytes, int32_t count, uint32_t waitMs)
{
    ScriptAddInput(bytes, count);
    if (ScriptTurn(PlatTickCount())) {
        ScriptEnded();
        return waitMs;
    }
    return ScriptWaitMs(PlatTickCount(), waitMs);
}

// Without a window the script needs the port: it is waited for until the
// time limit, then the program ends with status 2.
static bool PortForScript()
{
    uint32_t until = PlatTickCount() + LimitSeconds() * 1000u;
    while (PortHandle == InvalidCommPort) {
        if (static_cast<int32_t>(PlatTickCount() - until) >= 0) return false;
        if (WindowClosed) return false;
        PlatSleepMs(PortRetryMs);
        PortHandle = OpenPort();
    }
    return true;
}

void ScriptStart()
{
    if (StringLength(ScriptFile) == 0) return;
    const char *path = StringText(ScriptFile);
    ScriptOutputStart(path);
    if (RunWithoutWindow && !PortForScript()) {
        std::snprintf(Script.message, sizeof Script.message, "the port never opened");
        Script.result = ScriptError;
        ScriptEnded();
        return;
    }
    SioPutText(&ConsoleOut, "\r\nRunning script ");
    SioPutString(&ConsoleOut, ScriptFile);
    if (!ScriptLoad(path, ScriptUnrestricted != 0, LimitSeconds(), ScriptOpenModule)) {
        ScriptEnded();
        return;
    }
    ReceiveHook = ScriptHook;
}
