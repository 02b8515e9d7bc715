// Cutting the bytes of a Modbus RTU line into frames: by 1.5 ms of quiet,
// and by the CRC and the length the function code implies, so that frames
// that came without a pause between them (a fast slave, a busy PC, a USB
// adapter's latency) are still told apart.
#include <cstring>
#include <initializer_list>

#include "libGeneric/CRC16.h"
#include "libGeneric/Modbus.h"

uint32_t ModbusCharUs(uint32_t baud) { return baud == 0 ? 0 : static_cast<uint32_t>(11000000ull / baud); }

bool ModbusCrcChecks(const uint8_t *bytes, int32_t count)
{
    uint16_t crc = 0;
    CRC16Take(&crc);
    for (int32_t i = 0; i < count; ++i) CRC16Update(bytes[i], &crc);
    return CRC16Take(&crc) == 0;
}

// Length of a frame whose byte at `at` counts the bytes that follow it,
// with `fixed` bytes besides them (CRC included); 0 until that byte is there.
static int32_t Counted(const uint8_t *bytes, int32_t count, int32_t at, int32_t fixed)
{
    return count > at ? fixed + bytes[at] : 0;
}

// Read device identification (2B/0E) response: objects of id, length and
// value after a seven-byte head; 0 until the bytes that say are there.
static int32_t DeviceIdLength(const uint8_t *bytes, int32_t count)
{
    if (count < 8) return 0;
    int32_t objects = bytes[7];
    int32_t at = 8;
    for (int32_t i = 0; i < objects; ++i) {
        if (count < at + 2) return 0;
        at += 2 + bytes[at + 1];
        if (at > ModbusFrameLimit) return -1;
    }
    return at + 2;
}

void ModbusFrameLengths(const uint8_t *bytes, int32_t count, int32_t *request, int32_t *response)
{
    *request = 0;
    *response = 0;
    if (count < 2) return;
    uint8_t function = bytes[1];
    if (function & 0x80) {
        *request = -1;
        *response = 5;  // address, function, exception code, CRC
        return;
    }
    switch (function) {
    case 0x01:  // read coils
    case 0x02:  // read discrete inputs
    case 0x03:  // read holding registers
    case 0x04:  // read input registers
        *request = 8;
        *response = Counted(bytes, count, 2, 5);
        break;
    case 0x05:  // write single coil
    case 0x06:  // write single register
    case 0x08:  // diagnostics
        *request = 8;
        *response = 8;
        break;
    case 0x07:  // read exception status
        *request = 4;
        *response = 5;
        break;
    case 0x0B:  // get comm event counter
        *request = 4;
        *response = 8;
        break;
    case 0x0C:  // get comm event log
    case 0x11:  // report server id
        *request = 4;
        *response = Counted(bytes, count, 2, 5);
        break;
    case 0x0F:  // write multiple coils
    case 0x10:  // write multiple registers
        *request = Counted(bytes, count, 6, 9);
        *response = 8;
        break;
    case 0x14:  // read file record
    case 0x15:  // write file record
        *request = Counted(bytes, count, 2, 5);
        *response = *request;
        break;
    case 0x16:  // mask write register
        *request = 10;
        *response = 10;
        break;
    case 0x17:  // read/write multiple registers
        *request = Counted(bytes, count, 10, 13);
        *response = Counted(bytes, count, 2, 5);
        break;
    case 0x18:  // read FIFO queue
        *request = 6;
        *response = count > 3 ? 6 + (bytes[2] << 8 | bytes[3]) : 0;
        break;
    case 0x2B:  // encapsulated interface: read device identification
        if (count < 3) return;
        if (bytes[2] != 0x0E) {
            *request = -1;
            *response = -1;
            return;
        }
        *request = 7;
        *response = DeviceIdLength(bytes, count);
        break;
    default:
        *request = -1;
        *response = -1;
    }
    if (*request > ModbusFrameLimit) *request = -1;
    if (*response > ModbusFrameLimit) *response = -1;
}

// The length of the good frame the bytes begin with, or 0. Lengths up to
// `checked` were looked at before, with fewer bytes (each length is known
// once its bytes are there): only longer ones cost a CRC, so bytes that come
// one at a time cost one CRC each, not one per byte waiting.
static int32_t GoodFrameAt(const uint8_t *bytes, int32_t count, int32_t checked = 0)
{
    for (int32_t skip = bytes[0] == ModbusPrefixMark ? ModbusPrefixLength : 0; skip >= 0; skip -= ModbusPrefixLength) {
        const uint8_t *frame = bytes + skip;
        int32_t available = count - skip;
        int32_t request, response;
        ModbusFrameLengths(frame, available, &request, &response);
        for (int32_t length : {request, response}) {
            if (length >= 4 && length <= available && skip + length > checked && ModbusCrcChecks(frame, length))
                return skip + length;
        }
    }
    return 0;
}

// Bytes missing before the frame the bytes begin with could be complete: 0
// when no frame of a known length can begin with them any more (every
// length it may have is there and none checked), else at least 1.
static int32_t Missing(const uint8_t *bytes, int32_t count)
{
    int32_t missing = 0;
    for (int32_t skip = bytes[0] == ModbusPrefixMark ? ModbusPrefixLength : 0; skip >= 0; skip -= ModbusPrefixLength) {
        int32_t available = count - skip;
        if (available < 2) return 8;  // not even a function code yet
        int32_t request, response;
        ModbusFrameLengths(bytes + skip, available, &request, &response);
        for (int32_t length : {request, response}) {
            if (length == 0) missing = missing > 8 ? missing : 8;
            else if (length > available && length - available > missing) missing = length - available;
        }
    }
    return missing;
}

// Extra time the start of a frame waits after a quiet for its rest.
constexpr uint32_t HoldUs = 20000;

static void Emit(ModbusFramer *framer, int32_t count, ModbusFrameSink sink, void *context)
{
    ModbusFrame frame;
    frame.Bytes = framer->Bytes;
    frame.Count = count;
    frame.Skip = framer->Bytes[0] == ModbusPrefixMark ? (count < ModbusPrefixLength ? count : ModbusPrefixLength) : 0;
    frame.Good = ModbusCrcChecks(framer->Bytes + frame.Skip, count - frame.Skip);
    frame.Times = framer->Times;
    sink(&frame, context);
    framer->Held = framer->Held > count ? framer->Held - count : 0;
    framer->Checked = 0;
    framer->Count -= count;
    std::memmove(framer->Bytes, framer->Bytes + count, static_cast<size_t>(framer->Count));
    std::memmove(framer->Times, framer->Times + count, static_cast<size_t>(framer->Count) * sizeof(uint32_t));
}

// Every good frame at the front goes out.
static void CutGoodFrames(ModbusFramer *framer, ModbusFrameSink sink, void *context)
{
    int32_t length;
    while (framer->Count > 0 && (length = GoodFrameAt(framer->Bytes, framer->Count, framer->Checked)) > 0)
        Emit(framer, length, sink, context);
    framer->Checked = framer->Count;
}

// The bytes at the front that are no good frame go out as one frame up to
// where a good one begins; false when no good frame begins anywhere.
static bool CutUpToGoodFrame(ModbusFramer *framer, ModbusFrameSink sink, void *context)
{
    for (int32_t at = 1; at < framer->Count; ++at) {
        if (GoodFrameAt(framer->Bytes + at, framer->Count - at) > 0) {
            Emit(framer, at, sink, context);
            return true;
        }
    }
    return false;
}

void ModbusFramerStart(ModbusFramer *framer, uint32_t baud)
{
    framer->Count = 0;
    framer->CharUs = ModbusCharUs(baud);
    framer->LastRead = 0;
    framer->LastByte = 0;
    framer->Started = false;
    framer->Held = 0;
    framer->Checked = 0;
}

void ModbusFramerPush(ModbusFramer *framer, const uint8_t *bytes, int32_t count, uint32_t time, ModbusFrameSink sink,
                      void *context)
{
    // The bytes of one read came one after the other, the last just before
    // the read: each is placed a character time after the one before, but
    // never before the byte ahead of it.
    for (int32_t i = 0; i < count; ++i) {
        if (framer->Count == ModbusFrameLimit) {
            CutGoodFrames(framer, sink, context);
            if (framer->Count == ModbusFrameLimit && !CutUpToGoodFrame(framer, sink, context))
                Emit(framer, framer->Count, sink, context);
        }
        uint32_t arrived = time - static_cast<uint32_t>(count - 1 - i) * framer->CharUs;
        if (framer->Started && static_cast<int32_t>(arrived - framer->LastByte) < 0) arrived = framer->LastByte;
        framer->Started = true;
        framer->LastByte = arrived;
        framer->Bytes[framer->Count] = bytes[i];
        framer->Times[framer->Count] = arrived;
        ++framer->Count;
    }
    if (count > 0) framer->LastRead = time;
    CutGoodFrames(framer, sink, context);
    // Bytes held over a quiet that the new ones do not make a good frame of
    // go out on their own.
    if (framer->Held > 0 && Missing(framer->Bytes, framer->Count) == 0) {
        Emit(framer, framer->Held, sink, context);
        framer->Held = 0;
        CutGoodFrames(framer, sink, context);
    }
}

void ModbusFramerQuiet(ModbusFramer *framer, uint32_t now, ModbusFrameSink sink, void *context)
{
    if (framer->Count == 0) return;
    uint32_t quiet = now - framer->LastRead;
    if (static_cast<int32_t>(quiet) < 0 || quiet <= ModbusQuietUs) return;
    int32_t missing = Missing(framer->Bytes, framer->Count);
    if (missing > 0 && framer->Count + missing <= ModbusFrameLimit &&
        quiet <= ModbusQuietUs + HoldUs + static_cast<uint32_t>(missing) * framer->CharUs) {
        framer->Held = framer->Count;
        return;
    }
    ModbusFramerFlush(framer, sink, context);
}

void ModbusFramerFlush(ModbusFramer *framer, ModbusFrameSink sink, void *context)
{
    framer->Held = 0;
    for (;;) {
        CutGoodFrames(framer, sink, context);
        if (framer->Count == 0) return;
        if (!CutUpToGoodFrame(framer, sink, context)) {
            Emit(framer, framer->Count, sink, context);
            return;
        }
    }
}
