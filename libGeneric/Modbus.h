// Modbus RTU as seen by a listener on the line: the bytes cut into frames,
// each frame decoded, requests paired with their answers and timed, and the
// counts per slave. Plain records; the caller owns them and hands in bytes
// with the time they were read. Nothing here grows: the frame buffer, the
// requests waiting for an answer and the table of slaves each have a limit.
//
// Times are microseconds on a free-running 32-bit clock; differences are
// taken as unsigned 32-bit numbers.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t ModbusFrameLimit = 256;       // bytes in one frame
constexpr int32_t ModbusPendingLimit = 16;      // requests waiting for an answer
constexpr int32_t ModbusSlaveLimit = 32;        // slaves with a row of their own
constexpr int32_t ModbusTimesKept = 1024;       // response times kept per slave
constexpr uint32_t ModbusQuietUs = 1500;        // quiet that ends a frame
constexpr uint32_t ModbusNoReplyDefaultMs = 1000;
constexpr uint32_t ModbusNoReplyLimitMs = 3600000;  // an hour
// A frame that begins with this byte carries two bytes ahead of the part its
// CRC covers.
constexpr uint8_t ModbusPrefixMark = 0xF1;
constexpr int32_t ModbusPrefixLength = 2;

// ------------------------------------------------------------------ frames

// One frame cut from the line.
struct ModbusFrame {
    const uint8_t *Bytes;   // the whole frame, prefix included
    int32_t Count;
    int32_t Skip;           // bytes ahead of the part the CRC covers (0 or 2)
    bool Good;              // the CRC checks
    const uint32_t *Times;  // per byte: when its last bit arrived (estimated)
};
typedef void (*ModbusFrameSink)(const ModbusFrame *frame, void *context);

// Bytes waiting to become frames.
struct ModbusFramer {
    uint8_t Bytes[ModbusFrameLimit];
    uint32_t Times[ModbusFrameLimit];
    int32_t Count;
    uint32_t CharUs;   // one character on the line (11 bits); 0: unknown
    uint32_t LastRead; // when the last bytes came
    uint32_t LastByte; // when the latest byte arrived (estimated)
    bool Started;      // a byte has come
    int32_t Held;      // bytes at the front that came before a quiet
    int32_t Checked;   // bytes at the front already found to begin no good frame
};

// One character time (11 bits) at the speed, in microseconds (0 for 0).
uint32_t ModbusCharUs(uint32_t baud);
void ModbusFramerStart(ModbusFramer *framer, uint32_t baud);
// Bytes read at `time`. A frame goes to the sink as soon as its bytes are a
// complete frame whose CRC checks and whose length its function code implies
// (as request or as response); other bytes wait for the quiet.
void ModbusFramerPush(ModbusFramer *framer, const uint8_t *bytes, int32_t count, uint32_t time, ModbusFrameSink sink,
                      void *context);
// Time has passed without bytes. After ModbusQuietUs of quiet the bytes
// waiting go out as ModbusFramerFlush sends them, unless they are the start
// of a frame that is not complete yet: those wait a little longer (20 ms and
// the time its missing bytes take) for the rest, which makes them one good
// frame, or else comes after them in a frame of its own.
void ModbusFramerQuiet(ModbusFramer *framer, uint32_t now, ModbusFrameSink sink, void *context);
// Everything waiting goes out now: good frames found among the bytes on
// their own, the rest in frames that fail their CRC.
void ModbusFramerFlush(ModbusFramer *framer, ModbusFrameSink sink, void *context);
// The CRC over the bytes with their two trailing CRC bytes leaves nothing.
bool ModbusCrcChecks(const uint8_t *bytes, int32_t count);
// The lengths a frame starting with these bytes (address first) has as a
// request and as a response: > 0 the length, 0 not known until more bytes
// are there, -1 no such frame (an exception response is 5 bytes).
void ModbusFrameLengths(const uint8_t *bytes, int32_t count, int32_t *request, int32_t *response);

// ------------------------------------------------------------------ decoding

// The function's name ("read holding registers"), or null for a function
// without one here.
const char *ModbusFunctionName(uint8_t function);
// The exception's name ("illegal data address"), or null.
const char *ModbusExceptionName(uint8_t code);
// One line for a good frame (the part its CRC covers, CRC included): slave,
// request or response, function, addresses, counts and values. Never
// longer than the buffer (cut short with "...").
void ModbusDecode(const uint8_t *bytes, int32_t count, bool response, char *text, size_t size);

// ------------------------------------------------------------------ analysis

typedef void (*ModbusLineSink)(const char *line, void *context);

struct ModbusWaiting {
    uint8_t Slave;
    uint8_t Function;
    uint32_t End;  // when the request's last byte arrived
};

struct ModbusSlaveRow {
    uint8_t Slave;
    uint32_t Requests;
    uint32_t Answers;
    uint32_t NoReplies;
    uint32_t Exceptions[256];  // by code
    uint32_t CrcErrors;
    uint32_t Times[ModbusTimesKept];  // the latest response times
    uint32_t TimesSeen;
};

struct ModbusAnalyser {
    uint32_t CharUs;
    uint32_t FrameGapUs;   // frames closer than this are marked (3.5 characters)
    uint32_t InnerGapUs;   // a pause inside a frame longer than this is marked
    uint32_t NoReplyUs;
    ModbusWaiting Waiting[ModbusPendingLimit];
    int32_t WaitingCount;
    ModbusSlaveRow Rows[ModbusSlaveLimit];
    int32_t RowCount;
    ModbusSlaveRow Others;  // slaves beyond the table's limit
    bool HaveLast;
    uint32_t LastEnd;
    ModbusLineSink Line;
    void *Context;
};

void ModbusAnalyserStart(ModbusAnalyser *analyser, uint32_t baud, uint32_t noReplyMs, ModbusLineSink line,
                         void *context);
// The lines under one frame: a mark when it came too close after the frame
// before, a mark for a pause inside it, its decode line or the CRC error
// (the frame itself the caller has shown).
void ModbusAnalyseFrame(ModbusAnalyser *analyser, const ModbusFrame *frame);
// Time has passed: a "no reply" line for each request whose limit is up.
void ModbusAnalyseTime(ModbusAnalyser *analyser, uint32_t now);
// The table per slave.
void ModbusAnalyserTable(ModbusAnalyser *analyser);
