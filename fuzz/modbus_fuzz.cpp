// Fuzz driver for the modbus framer, decoder and analyser: the input is a
// line of reads, each a length byte, a time step byte and that many bytes
// (a zero length is a quiet that ends the frame waiting). Every frame stays
// inside the framer's buffer and within its limit, every line ends within
// its buffer, the waits and the table keep their limits.
#include <cstring>

#include "FuzzSupport.h"
#include "libGeneric/Modbus.h"

static ModbusFramer Framer;
static ModbusAnalyser Analyser;

static void Line(const char *line, void *)
{
    FuzzCheck(std::strlen(line) < 512, "a line longer than its buffer");
}

static void Frame(const ModbusFrame *frame, void *)
{
    FuzzCheck(frame->Count > 0 && frame->Count <= ModbusFrameLimit, "a frame beyond the limit");
    FuzzCheck(frame->Bytes == Framer.Bytes && frame->Times == Framer.Times, "a frame outside the framer");
    FuzzCheck(frame->Skip >= 0 && frame->Skip <= frame->Count, "a prefix longer than its frame");
    ModbusAnalyseFrame(&Analyser, frame);
    FuzzCheck(Analyser.WaitingCount >= 0 && Analyser.WaitingCount <= ModbusPendingLimit, "too many waits");
    FuzzCheck(Analyser.RowCount >= 0 && Analyser.RowCount <= ModbusSlaveLimit, "too many rows");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint32_t baud = size > 0 && data[0] & 1 ? 9600 : 115200;
    ModbusFramerStart(&Framer, baud);
    ModbusAnalyserStart(&Analyser, baud, 5, Line, nullptr);
    uint32_t time = 0xFFFF0000u;  // the clock wraps during the input
    size_t at = 0;
    while (at + 2 <= size) {
        size_t length = data[at];
        time += data[at + 1] * 97u;
        at += 2;
        if (length > size - at) length = size - at;
        if (length == 0) {
            if (data[at - 1] & 1) ModbusFramerFlush(&Framer, Frame, nullptr);
            else ModbusFramerQuiet(&Framer, time, Frame, nullptr);
            ModbusAnalyseTime(&Analyser, time);
            continue;
        }
        ModbusFramerPush(&Framer, data + at, static_cast<int32_t>(length), time, Frame, nullptr);
        FuzzCheck(Framer.Count >= 0 && Framer.Count <= ModbusFrameLimit, "the framer beyond its limit");
        at += length;
    }
    ModbusFramerFlush(&Framer, Frame, nullptr);
    FuzzCheck(Framer.Count == 0, "bytes left after the quiet");
    ModbusAnalyserTable(&Analyser);
    // Every frame decodes within a buffer of any size.
    char text[40];
    for (size_t cut = 0; cut <= sizeof text && cut <= size; cut += 13)
        ModbusDecode(data, static_cast<int32_t>(size < 300 ? size : 300), size & 2, text, cut);
    return 0;
}
