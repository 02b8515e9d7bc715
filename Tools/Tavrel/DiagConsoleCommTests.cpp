// What the comm-port tools share: the number prompts, the key draining, the
// closing line and the hex dump of packets and frames.
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "terminal/Console.h"

static void Put(const char *text) { SioPutText(&ConsoleOut, text); }

int64_t PromptNumber(const char *text, int64_t low, int64_t high)
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    SIO keys = SioFunctionSource(ConsoleGetKeyEcho);  // sleeps until a key comes
    int64_t value = 0;
    while (value < low || value > high) {
        Put("\r\n");
        Put(text);
        // Typing stops at the first key that is not a digit (Enter); no
        // digits at all read as 0, which every range refuses.
        value = SioReadInt(&keys);
        Put("\r\n");
    }
    return value;
}

void DrainKeys()
{
    while (ConsoleKeyAvailable()) ConsoleGetKey();
}

void PutResuming()
{
    Put("\r\n");
    Put("<<< resuming >>>");
    Put("\r\n");
}

void PutHexBytes(const uint8_t *bytes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) Put(" ");
        SioPutHex8(&ConsoleOut, bytes[i]);
    }
}
