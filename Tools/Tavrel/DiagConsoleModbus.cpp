// The modbus monitor (Ctrl+B): every frame seen on the line is shown in hex
// and checked against its CRC. A frame ends when the line has been quiet for
// 1.5 ms, when its bytes are a complete frame whose CRC checks (so that a
// request and an answer that follows at once are two frames), or when it
// has filled the frame buffer. With -a each frame gets its decode line, and
// the monitor ends with a table per slave.
#include <cstring>

#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Recording.h"
#include "Tools/Tavrel/Settings.h"

#include "libGeneric/Modbus.h"
#include "terminal/Console.h"

uint8_t ModbusAnalyse = 0;
uint32_t ModbusNoReplyMs = ModbusNoReplyDefaultMs;

// How long one wait on a quiet port lasts: the keys are looked at and the
// requests' limits checked this often.
constexpr uint32_t IdleWaitMs = 50;
constexpr uint32_t HeldWaitMs = 5;

// The framer and the analyser are large; one monitor runs at a time.
static ModbusFramer Framer;
static ModbusAnalyser Analyser;

// A busy line gives thousands of lines a second: the monitor's text goes to
// the console a piece at a time under one lock, not a character at a time.
static void PutChars(const char *text, size_t count)
{
    ConsolePutChars(reinterpret_cast<const uint8_t *>(text), static_cast<int>(count));
}

static void Put(const char *text) { PutChars(text, std::strlen(text)); }

void ShowModbusFrame(const uint8_t *frame, int32_t count)
{
    static const char Digits[] = "0123456789ABCDEF";
    int32_t checkedFrom = count > 0 && frame[0] == ModbusPrefixMark ? ModbusPrefixLength : 0;
    if (checkedFrom > count) checkedFrom = count;
    // "\r\n[" and the bytes in hex, a space between them, then "]".
    char text[3 + 3 * 64 + 1];
    size_t n = 0;
    text[n++] = '\r';
    text[n++] = '\n';
    text[n++] = '[';
    for (int32_t i = 0; i < count; ++i) {
        if (n + 3 >= sizeof text) {
            PutChars(text, n);
            n = 0;
        }
        if (i > 0) text[n++] = ' ';
        text[n++] = Digits[frame[i] >> 4];
        text[n++] = Digits[frame[i] & 0xF];
    }
    text[n++] = ']';
    PutChars(text, n);
    // The frame with its two CRC bytes leaves nothing when it is intact.
    if (!ModbusCrcChecks(frame + checkedFrom, count - checkedFrom)) Put("\r\n-- CRC error");
}

static void PutLine(const char *line, void *)
{
    char text[2 + 256];
    size_t length = std::strlen(line);
    if (length > sizeof text - 2) {
        Put("\r\n");
        Put(line);
        return;
    }
    text[0] = '\r';
    text[1] = '\n';
    std::memcpy(text + 2, line, length);
    PutChars(text, length + 2);
}

static void ShowFrame(const ModbusFrame *frame, void *)
{
    ShowModbusFrame(frame->Bytes, frame->Count);
    if (ModbusAnalyse) ModbusAnalyseFrame(&Analyser, frame);
}

// How long to wait for more bytes: until the quiet that ends the frame
// waiting, a little while for the rest of a frame held over a quiet, or the
// idle wait when nothing waits.
static uint32_t WaitMs(uint32_t now)
{
    if (Framer.Count == 0) return IdleWaitMs;
    uint32_t quiet = now - Framer.LastRead;
    if (quiet >= ModbusFrameGapUs) return HeldWaitMs;
    return (ModbusFrameGapUs - quiet + 999) / 1000;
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

    uint32_t baud = BaudRate > 0 ? static_cast<uint32_t>(BaudRate) : 0;
    ModbusFramerStart(&Framer, baud);
    if (ModbusAnalyse) ModbusAnalyserStart(&Analyser, baud, ModbusNoReplyMs, PutLine, nullptr);
    while (!stopped && !ConsoleKeyAvailable()) {
        uint32_t now = MicroClock();
        ModbusFramerQuiet(&Framer, now, ShowFrame, nullptr);
        if (ModbusAnalyse) ModbusAnalyseTime(&Analyser, now);
        int32_t n = ReadPortWait(PortHandle, RecvBuff, ModbusFrameSize, WaitMs(now));
        if (n < 0) {
            ReportCommError("<<< failed to read data from comm port >>> ");
            stopped = true;
            break;
        }
        if (n == 0) continue;
        now = MicroClock();
        // A quiet the wait slept through ended before the first of them.
        ModbusFramerQuiet(&Framer, now - static_cast<uint32_t>(n) * Framer.CharUs, ShowFrame, nullptr);
        ModbusFramerPush(&Framer, RecvBuff, n, now, ShowFrame, nullptr);
    }
    ModbusFramerFlush(&Framer, ShowFrame, nullptr);
    if (ModbusAnalyse) ModbusAnalyserTable(&Analyser);
    DrainKeys();
    PutResuming();
}
