// The modbus monitor (Ctrl+B): every frame seen on the line is shown in hex
// and checked against its CRC. A frame ends when the line has been quiet for
// 1.5 ms, or when it has filled the frame buffer.
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Recording.h"

#include "libGeneric/CRC16.h"
#include "terminal/Console.h"

// A frame that begins with this byte carries two bytes ahead of the part
// its CRC covers.
constexpr uint8_t UncheckedPrefixMark = 0xF1;
constexpr int32_t UncheckedPrefixLength = 2;

static void Put(const char *text) { SioPutText(&ConsoleOut, text); }

void ShowModbusFrame(const uint8_t *frame, int32_t count)
{
    uint16_t CRC = 0;
    CRC16Take(&CRC);
    int32_t checkedFrom = count > 0 && frame[0] == UncheckedPrefixMark ? UncheckedPrefixLength : 0;
    Put("\r\n");
    Put("[");
    for (int32_t i = 0; i < count; ++i) {
        if (i >= checkedFrom) CRC16Update(frame[i], &CRC);
        if (i > 0) Put(" ");
        SioPutHex8(&ConsoleOut, frame[i]);
    }
    Put("]");
    // The frame with its two CRC bytes leaves nothing when it is intact.
    if (CRC16Take(&CRC) != 0) {
        Put("\r\n");
        Put("-- CRC error");
    }
}

// Collects one frame; its length (0 when nothing came or a key waits).
static int32_t CollectFrame(uint8_t *RecvBuff, bool *stopped)
{
    int32_t count = 0;
    uint32_t last = MicroClock();
    while (!*stopped && count < ModbusFrameSize && !ConsoleKeyAvailable()) {
        if (MicroClock() - last > ModbusFrameGapUs) break;
        int32_t n = ReadPort(PortHandle, RecvBuff + count, ModbusFrameSize - count);
        if (n < 0) {
            ReportCommError("<<< failed to read data from comm port >>> ");
            *stopped = true;
            break;
        }
        if (n > 0) last = MicroClock();
        count += n;
    }
    return count;
}

void ModbusMonitor()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    uint8_t RecvBuff[ModbusFrameSize] = {};
    bool stopped = false;

    Put("\r\n");
    Put("<<< monitoring comm port (modbus) >>>");
    Put("\r\n");
    Put("<<< press any key to stop >>>");
    Put("\r\n");

    while (!stopped && !ConsoleKeyAvailable()) {
        int32_t count = CollectFrame(RecvBuff, &stopped);
        if (count > 0) ShowModbusFrame(RecvBuff, count);
    }
    DrainKeys();
    PutResuming();
}
