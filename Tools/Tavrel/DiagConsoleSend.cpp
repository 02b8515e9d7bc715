// Text to the controller: keys, requests and replies.
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Recording.h"

#include "ZemriSub/ZemriSubPC.h"
#include "platform/Platform.h"

// How long to wait before trying again a port that took nothing.
constexpr uint32_t SendRetrySleepMs = 10;

void SendText(DynamicString text)
{
    StringAddRef(&text);
    SetLocation(DiagConsoleModuleName, __LINE__);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(StringText(text));
    int32_t left = StringLength(text);
    uint32_t lastProgress = MicroClock();
    while (left > 0) {
        int32_t written = WritePort(PortHandle, bytes, left);
        if (written < 0) break;  // a closed or failed port: the text is lost
        if (written > 0) {
            bytes += written;
            left -= written;
            lastProgress = MicroClock();
            continue;
        }
        // A port that takes nothing for long is stuck: the rest is lost
        // rather than the program held.
        if (MicroClock() - lastProgress > TransmitStallMs * 1000u) break;
        PlatSleepMs(SendRetrySleepMs);
    }
    StringReleaseArgument(&text);
}
