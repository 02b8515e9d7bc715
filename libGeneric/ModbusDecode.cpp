// One line saying what a good Modbus RTU frame carries: the slave, request
// or response, the function by name, addresses and counts, the values, an
// exception by name. Every field is read only where the frame has it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "libGeneric/Modbus.h"

// Values shown in one line; more are summed up as "...".
constexpr int32_t ShownValues = 8;

// Gives the name of a function code, or null for codes it does not list. The exception bit must
// already be cleared: ModbusDecode masks with 0x7F before it calls.
const char *ModbusFunctionName(uint8_t function)
{
    switch (function) {
    case 0x01: return "read coils";
    case 0x02: return "read discrete inputs";
    case 0x03: return "read holding registers";
    case 0x04: return "read input registers";
    case 0x05: return "write single coil";
    case 0x06: return "write single register";
    case 0x07: return "read exception status";
    case 0x08: return "diagnostics";
    case 0x0B: return "get comm event counter";
    case 0x0C: return "get comm event log";
    case 0x0F: return "write multiple coils";
    case 0x10: return "write multiple registers";
    case 0x11: return "report server id";
    case 0x14: return "read file record";
    case 0x15: return "write file record";
    case 0x16: return "mask write register";
    case 0x17: return "read/write multiple registers";
    case 0x18: return "read fifo queue";
    case 0x2B: return "encapsulated interface";
    default: return nullptr;
    }
}

// Null for codes it does not list, including 0. ModbusDecode passes 0 when the frame ends before
// the exception code.
const char *ModbusExceptionName(uint8_t code)
{
    switch (code) {
    case 0x01: return "illegal function";
    case 0x02: return "illegal data address";
    case 0x03: return "illegal data value";
    case 0x04: return "server device failure";
    case 0x05: return "acknowledge";
    case 0x06: return "server device busy";
    case 0x07: return "negative acknowledge";
    case 0x08: return "memory parity error";
    case 0x0A: return "gateway path unavailable";
    case 0x0B: return "gateway target device failed to respond";
    default: return nullptr;
    }
}

// A line being written into a buffer of fixed size.
struct Line {
    // The caller's buffer; it always holds a terminated string.
    char *Text;
    // Capacity of Text, terminator included.
    size_t Size;
    // Characters written so far, kept below Size so that Text[Used] is the terminator.
    size_t Used;
};

static void Add(Line *line, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void Add(Line *line, const char *format, ...)
{
    // Once only the terminator's room is left, further text is dropped without a call.
    if (line->Used + 1 >= line->Size) return;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line->Text + line->Used, line->Size - line->Used, format, args);
    va_end(args);
    // On an encoding error nothing is counted, so Used stays where it was.
    if (n < 0) return;
    // vsnprintf returns the length it wanted, not what fit, so Used can pass Size here.
    line->Used += static_cast<size_t>(n);
    // Example: Size 16, Used 10, n 9 gives Used 19. Used becomes 15, and Text[12..15] become "..."
    // and the terminator.
    if (line->Used >= line->Size) {
        line->Used = line->Size - 1;
        // Cut short: the end says so.
        if (line->Size > 4) std::memcpy(line->Text + line->Size - 4, "...", 4);
    }
}

// Big-endian word: bytes 12 34 give 0x1234. Bytes at and at + 1 must lie within the frame.
static uint32_t Word(const uint8_t *bytes, int32_t at) { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); }

// The registers at `at`, `count` of them, as hexadecimal words.
static void AddWords(Line *line, const uint8_t *bytes, int32_t at, int32_t count)
{
    // At most ShownValues words are shown: a count of 10 prints 8 of them, then " ...".
    for (int32_t i = 0; i < count && i < ShownValues; ++i) Add(line, " %04X", Word(bytes, at + 2 * i));
    if (count > ShownValues) Add(line, " ...");
}

static void AddBytes(Line *line, const uint8_t *bytes, int32_t at, int32_t count)
{
    for (int32_t i = 0; i < count && i < ShownValues; ++i) Add(line, " %02X", bytes[at + i]);
    if (count > ShownValues) Add(line, " ...");
}

// The payload length a counted field claims, checked against the frame
// (`data` bytes before the CRC, `at` where the counted bytes begin).
static int32_t Fits(int32_t claimed, int32_t at, int32_t data)
{
    // Limits a byte count the frame claims to the bytes actually there before the CRC, never below
    // 0. Example: claimed 6, at 7, data 9 gives 2; data 6 gives 0.
    return claimed <= data - at ? claimed : data - at < 0 ? 0 : data - at;
}

// b is the frame and data its length without the CRC. Each case reads fixed fields only when data
// covers them, and unknown functions add nothing.
static void Request(Line *line, const uint8_t *b, int32_t data)
{
    switch (b[1]) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
        if (data >= 6) Add(line, ", address %u, count %u", Word(b, 2), Word(b, 4));
        break;
    case 0x05:
        if (data >= 6)
            Add(line, ", address %u, %s", Word(b, 2),
                Word(b, 4) == 0xFF00 ? "on" : Word(b, 4) == 0 ? "off" : "bad value");
        break;
    case 0x06:
        if (data >= 6) Add(line, ", address %u, value %04X", Word(b, 2), Word(b, 4));
        break;
    case 0x08:
        if (data >= 6) Add(line, ", sub-function %04X, data %04X", Word(b, 2), Word(b, 4));
        break;
    case 0x0F:
        if (data >= 7) {
            Add(line, ", address %u, count %u, %u bytes:", Word(b, 2), Word(b, 4), b[6]);
            // The count printed is the one the frame claims, while only the bytes present are
            // listed.
            AddBytes(line, b, 7, Fits(b[6], 7, data));
        }
        break;
    case 0x10:
        if (data >= 7) {
            Add(line, ", address %u, count %u:", Word(b, 2), Word(b, 4));
            // A byte count is halved into words, and an odd last byte is dropped: 5 bytes present
            // show 2 words.
            AddWords(line, b, 7, Fits(b[6], 7, data) / 2);
        }
        break;
    case 0x16:
        if (data >= 8) Add(line, ", address %u, and %04X, or %04X", Word(b, 2), Word(b, 4), Word(b, 6));
        break;
    case 0x17:
        if (data >= 11) {
            Add(line, ", read address %u count %u, write address %u count %u:", Word(b, 2), Word(b, 4), Word(b, 6),
                Word(b, 8));
            AddWords(line, b, 11, Fits(b[10], 11, data) / 2);
        }
        break;
    case 0x18:
        if (data >= 4) Add(line, ", address %u", Word(b, 2));
        break;
    case 0x2B:
        // Only MEI type 0E (read device identification) is decoded; other types add nothing.
        if (data >= 5 && b[2] == 0x0E) Add(line, " read device identification, code %u, object %u", b[3], b[4]);
        break;
    default: break;
    }
}

// Same contract as Request, but for a slave's answer, whose fields differ for the same function
// code.
static void Response(Line *line, const uint8_t *b, int32_t data)
{
    switch (b[1]) {
    case 0x01:
    case 0x02:
        if (data >= 3) {
            Add(line, ", %u bytes:", b[2]);
            AddBytes(line, b, 3, Fits(b[2], 3, data));
        }
        break;
    case 0x03:
    case 0x04:
        if (data >= 3) {
            // The register count comes from the claimed byte count; AddWords shows only the
            // registers present.
            Add(line, ", %u registers:", b[2] / 2u);
            AddWords(line, b, 3, Fits(b[2], 3, data) / 2);
        }
        break;
    case 0x05:
    case 0x06:
    case 0x08:
    case 0x16:
        // These answers echo the request's fields, so the request layout decodes them.
        Request(line, b, data);
        break;
    case 0x0F:
    case 0x10:
        // Writes answer with address and count, not their values.
        if (data >= 6) Add(line, ", address %u, count %u", Word(b, 2), Word(b, 4));
        break;
    case 0x07:
        if (data >= 3) Add(line, ", status %02X", b[2]);
        break;
    case 0x11:
    case 0x17:
        if (data >= 3) {
            Add(line, ", %u bytes:", b[2]);
            AddBytes(line, b, 3, Fits(b[2], 3, data));
        }
        break;
    case 0x2B:
        if (data >= 8 && b[2] == 0x0E)
            Add(line, " read device identification, code %u, conformity %02X, %u objects", b[3], b[4], b[7]);
        break;
    default: break;
    }
}

// count includes the two CRC bytes, which are not checked here. A nonzero size always leaves text
// terminated.
void ModbusDecode(const uint8_t *bytes, int32_t count, bool response, char *text, size_t size)
{
    if (size == 0) return;
    Line line{text, size, 0};
    text[0] = 0;
    // Example: count 4 gives data 2, just the slave address and the function code.
    int32_t data = count - 2;  // without the CRC
    if (data < 2) {
        Add(&line, "-- too short for a frame");
        return;
    }
    // The high bit marks an exception, so it is cleared for the lookup: 83 names "read holding
    // registers".
    uint8_t function = bytes[1] & 0x7F;
    const char *name = ModbusFunctionName(function);
    Add(&line, "-- slave %u %s ", bytes[0], response ? "response" : "request");
    if (name) Add(&line, "%s", name);
    else Add(&line, "function %02X", function);
    if (bytes[1] & 0x80) {
        // Without a code byte, 0 is used, which has no name, so the line ends "exception 00".
        uint8_t code = data >= 3 ? bytes[2] : 0;
        const char *exception = ModbusExceptionName(code);
        if (exception) Add(&line, ", exception %02X %s", code, exception);
        else Add(&line, ", exception %02X", code);
        return;
    }
    if (response) Response(&line, bytes, data);
    else Request(&line, bytes, data);
}
