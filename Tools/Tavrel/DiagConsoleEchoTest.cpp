// The echo test (Ctrl+Q): numbered packets go out, each must come back
// unchanged from an echo server at the far end of the line. A wrong byte is
// reported and the run goes on; a short or missing echo stops it.
//
// A packet on the wire: its data length L in two bytes, high byte first,
// then L data bytes counting up from the start byte.
#include <cstring>

#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "platform/Platform.h"
#include "terminal/Console.h"

// Each transfer of a packet (header or data) must be done within this.
constexpr uint32_t PacketLimitMs = 1000;
// After the run, echoes still on their way are swallowed for this long.
constexpr uint32_t SwallowLimitMs = 1000;

static void Put(const char *text) { SioPutText(&ConsoleOut, text); }
static void PutInt(int64_t value) { SioPutInt(&ConsoleOut, value); }

int32_t EchoPacketLength(uint32_t test, int32_t packetSize)
{
    return static_cast<int32_t>(test % static_cast<uint32_t>(packetSize)) + 1;
}

void FillEchoPacket(uint8_t *buffer, int32_t length, uint8_t start)
{
    for (int32_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(start + i);
}

// The first byte that came back wrong, if any.
static void CompareEcho(const uint8_t *sent, const uint8_t *received, int32_t length)
{
    for (int32_t i = 0; i < length; ++i) {
        if (received[i] == sent[i]) continue;
        Put("\r\n");
        Put("<<< data echo did not match >>>");
        Put(" at ");
        PutInt(i);
        Put(" got ");
        SioPutHex8(&ConsoleOut, received[i]);
        Put(" expected ");
        SioPutHex8(&ConsoleOut, sent[i]);
        return;
    }
}

static void ReportLengths(const uint8_t *sent, int32_t length, int32_t sentCount, const uint8_t *received,
                          int32_t receivedCount)
{
    Put("\r\n");
    Put("<<< error: transmitted ");
    PutInt(sentCount);
    Put(" bytes, received ");
    PutInt(receivedCount);
    Put(" bytes >>>");
    Put("\r\n");
    Put("<");
    PutHexBytes(sent, length);
    Put(">");
    Put("\r\n");
    Put("[");
    // A failed read (-1) received nothing.
    PutHexBytes(received, receivedCount > 0 ? receivedCount : 0);
    Put("]");
}

void EchoTest()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    uint8_t XmitBuff[CommTestBufferSize] = {};
    uint8_t RecvBuff[CommTestBufferSize] = {};
    uint8_t Len[2] = {};
    uint32_t test = 0;
    uint8_t start = 0;
    bool stopped = false;

    Put("\r\n");
    Put("<<< testing comm port echo >>>");
    int32_t packetSize = static_cast<int32_t>(PromptNumber("Enter test packet size (1-1000): ", 1, 1000));
    uint32_t delay = static_cast<uint32_t>(PromptNumber("Enter delay between test packets (1ms-1000ms): ", 1, 1000));
    Put("<<< press any key to stop >>>");
    Put("\r\n");

    while (!stopped && !ConsoleKeyAvailable()) {
        ++test;
        // Only the packet's bytes are cleared: nothing beyond them is sent,
        // received or compared.
        int32_t length = EchoPacketLength(test, packetSize);
        memset(XmitBuff, 0, static_cast<size_t>(length));
        memset(RecvBuff, 0, static_cast<size_t>(length));
        ++start;
        FillEchoPacket(XmitBuff, length, start);

        Len[0] = static_cast<uint8_t>(length >> 8);
        Len[1] = static_cast<uint8_t>(length);
        WriteCommTimed(PortHandle, Len, 2, PacketLimitMs);
        int32_t sent = WriteCommTimed(PortHandle, XmitBuff, length, PacketLimitMs);
        Put("\r\n");
        Put("<");
        PutInt(sent);
        Put(">");

        // The echoed header is not checked: the data's length tells.
        ReadCommTimed(PortHandle, Len, 2, PacketLimitMs);
        int32_t received = ReadCommTimed(PortHandle, RecvBuff, length, PacketLimitMs);
        Put("\r\n");
        Put("[");
        PutInt(received);
        Put("]");

        if (ConsoleKeyAvailable()) break;
        if (sent == length && received == length) {
            CompareEcho(XmitBuff, RecvBuff, length);
        } else {
            ReportLengths(XmitBuff, length, sent, RecvBuff, received);
            stopped = true;
        }
        if (stopped || ConsoleKeyAvailable()) break;
        PlatSleepMs(delay);

        if (test % 100 == 0) {
            Put("\r\n");
            PutInt(test);
            Put(" tests completed");
            Put("\r\n");
        }
    }
    DrainKeys();
    PutResuming();
    ReadCommTimed(PortHandle, RecvBuff, CommTestBufferSize, SwallowLimitMs);
}
