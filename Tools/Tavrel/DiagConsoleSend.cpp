// Text to the controller: keys, requests and replies.
#include "Tools/Tavrel/DiagConsole.h"

#include "Tools/Tavrel/Tavrel.h"

void SendText(DynamicString text)
{
    StringAddRef(&text);
    const char *bytes = StringText(text);
    int32_t left = StringLength(text);
    while (left > 0) {
        int32_t written = WriteCommPort(PortHandle, bytes, left);
        if (written <= 0) break;  // a closed or failed port: the text is lost
        bytes += written;
        left -= written;
    }
    StringReleaseArgument(&text);
}
