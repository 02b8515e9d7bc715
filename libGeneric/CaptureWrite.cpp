// The capture writer: one pcapng file at a time, blocks assembled in a
// buffer of its own and written out when it fills or is flushed. A write
// that fails is kept (its reason) and the file takes nothing more, so a
// full disk costs the recording, never the session.
#include <chrono>
#include <cstring>

#include "libGeneric/Capture.h"
#include "platform/Platform.h"

// When set, this replaces the wall clock and counter in Now. Its value is written as each packet's
// time, in the microseconds that the interface block declares.
uint64_t (*CaptureClock)() = nullptr;

constexpr uint32_t SectionHeaderType = 0x0A0D0D0A;
constexpr uint32_t InterfaceType = 1;
constexpr uint32_t EnhancedPacketType = 6;
constexpr uint32_t ByteOrderMagic = 0x1A2B3C4D;
constexpr uint16_t OptionEnd = 0;
constexpr uint16_t OptionComment = 1;
constexpr uint16_t ShbUserApplication = 4;
constexpr uint16_t IfName = 2;
constexpr uint16_t IfDescription = 3;
constexpr uint16_t IfSpeed = 8;
constexpr uint16_t IfTimeResolution = 9;
constexpr uint16_t EpbFlags = 2;

constexpr int32_t BufferSize = 65536;
// Module state, so only one file is open at a time. Descriptor is -1 when closed, and WriteError
// stays set until the next CaptureCreate.
static uint8_t Buffer[BufferSize];
static int32_t Buffered = 0;
static int Descriptor = -1;
static int WriteError = 0;
static uint64_t WallStart = 0;
static uint64_t CounterStart = 0;

static uint64_t Now()
{
    if (CaptureClock) return CaptureClock();
    // The wall clock once, then the steady counter: gaps stay true when the
    // system's time is set during a session.
    uint64_t frequency = PlatPerfFrequency();
    uint64_t ticks = PlatPerfCounter() - CounterStart;
    // A zero frequency would divide by zero, so the session's start time is returned as it stands.
    if (frequency == 0) return WallStart;
    // Whole seconds and the remainder are scaled apart to keep ticks * 1000000 inside 64 bits. At
    // 10,000,000 ticks a second, 25,000,000 ticks give 2 * 1000000 + 5,000,000 * 1000000 /
    // 10,000,000 = 2,500,000 µs.
    return WallStart + ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

static void WriteOut()
{
    const uint8_t *bytes = Buffer;
    int32_t left = Buffered;
    // The buffer is emptied first, so bytes left unwritten after a failure are dropped rather than
    // tried again.
    Buffered = 0;
    while (left > 0 && WriteError == 0) {
        int written = PlatFileWrite(Descriptor, bytes, left);
        // A return of 0 counts as a failure too, so the loop cannot spin without progress.
        if (written <= 0) {
            WriteError = PlatErrno();
            if (WriteError == 0) WriteError = 5;  // EIO: a failure is never success
            return;
        }
        bytes += written;
        left -= written;
    }
}

static void Put(const void *data, int32_t count)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    while (count > 0) {
        // The buffer is written out only when full, before more is copied, so a Put can leave it
        // completely full. After a write error, WriteOut just discards it.
        if (Buffered == BufferSize) WriteOut();
        int32_t room = BufferSize - Buffered;
        int32_t part = count < room ? count : room;
        std::memcpy(Buffer + Buffered, bytes, static_cast<size_t>(part));
        Buffered += part;
        bytes += part;
        count -= part;
    }
}

// Numbers are written little-endian whatever the machine.
static void Put16(uint16_t value)
{
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Put(bytes, 2);
}

static void Put32(uint32_t value)
{
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    Put(bytes, 4);
}

static void Put64(uint64_t value)
{
    Put32(static_cast<uint32_t>(value));
    Put32(static_cast<uint32_t>(value >> 32));
}

// 5 becomes 8; 8 stays 8.
static uint32_t Padded(uint32_t length) { return (length + 3u) & ~3u; }

static void PutPadding(uint32_t length)
{
    static const uint8_t zeros[4] = {};
    Put(zeros, static_cast<int32_t>(Padded(length) - length));
}

static uint32_t OptionSize(uint32_t length) { return 4 + Padded(length); }

static void PutOption(uint16_t code, const void *value, uint32_t length)
{
    Put16(code);
    // TextLength caps texts at 0xFFF0, so every length written here fits 16 bits.
    Put16(static_cast<uint16_t>(length));
    Put(value, static_cast<int32_t>(length));
    PutPadding(length);
}

// Option texts are cut to what an option holds.
static uint32_t TextLength(const char *text)
{
    size_t length = text ? std::strlen(text) : 0;
    return length > 0xFFF0 ? 0xFFF0 : static_cast<uint32_t>(length);
}

bool CaptureCreate(const char *path, const char *portName, const char *description, uint64_t bitsPerSecond,
                   const char *application)
{
    // Creating a new file first flushes and closes any file already open.
    CaptureClose();
    int descriptor = PlatFileCreate(path);
    if (descriptor < 0) return false;
    Descriptor = descriptor;
    WriteError = 0;
    Buffered = 0;
    WallStart = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
    CounterStart = PlatPerfCounter();

    uint32_t appLength = TextLength(application);
    // 28 covers type, length, magic, two version halves, the 64-bit section length and the
    // trailing length; 4 more is the end of options. An application text of 3 bytes adds 8, making
    // 40.
    uint32_t length = 28 + (appLength ? OptionSize(appLength) : 0) + 4;
    Put32(SectionHeaderType);
    Put32(length);
    Put32(ByteOrderMagic);
    Put16(1);  // version 1.0
    Put16(0);
    Put64(~0ull);  // section length not given
    if (appLength) PutOption(ShbUserApplication, application, appLength);
    // One zero word is both the end code and its zero length.
    Put32(OptionEnd);
    Put32(length);

    uint32_t nameLength = TextLength(portName);
    uint32_t descriptionLength = TextLength(description);
    // The name and description options are written even when empty (4 bytes each). The speed adds
    // 12 and the resolution adds 8.
    length = 20 + OptionSize(nameLength) + OptionSize(descriptionLength) + OptionSize(8) + OptionSize(1) + 4;
    Put32(InterfaceType);
    Put32(length);
    Put16(CaptureLinkType);
    Put16(0);
    Put32(0);  // no snapshot length: every byte is kept
    PutOption(IfName, portName, nameLength);
    PutOption(IfDescription, description, descriptionLength);
    uint8_t speed[8];
    for (int i = 0; i < 8; ++i) speed[i] = static_cast<uint8_t>(bitsPerSecond >> (8 * i));
    PutOption(IfSpeed, speed, 8);
    // 6 declares microseconds, the unit Now gives.
    const uint8_t microseconds = 6;
    PutOption(IfTimeResolution, &microseconds, 1);
    Put32(OptionEnd);
    Put32(length);
    return true;
}

bool CaptureIsOpen() { return Descriptor >= 0; }

int CaptureWriteError() { return WriteError; }

static void PutPacket(CaptureDirection direction, const void *bytes, uint32_t count, const char *comment)
{
    // After a write error, nothing more is assembled for the file.
    if (Descriptor < 0 || WriteError != 0) return;
    uint64_t time = Now();
    uint32_t commentLength = TextLength(comment);
    // A 5-byte packet with no direction and no comment takes 28 + 8 + 4 + 4 = 44 bytes.
    uint32_t length = 28 + Padded(count) + (direction ? OptionSize(4) : 0) +
                      (commentLength ? OptionSize(commentLength) : 0) + 4 + 4;
    Put32(EnhancedPacketType);
    Put32(length);
    Put32(0);  // the one interface
    Put32(static_cast<uint32_t>(time >> 32));
    Put32(static_cast<uint32_t>(time));
    Put32(count);
    // The captured and original lengths are the same, since no snapshot length cuts packets.
    Put32(count);
    Put(bytes, static_cast<int32_t>(count));
    PutPadding(count);
    if (direction) {
        // The direction sits in the low byte of the little-endian 32-bit flags word.
        uint8_t flags[4] = {static_cast<uint8_t>(direction), 0, 0, 0};
        PutOption(EpbFlags, flags, 4);
    }
    if (commentLength) PutOption(OptionComment, comment, commentLength);
    Put32(OptionEnd);
    Put32(length);
}

void CaptureData(CaptureDirection direction, const void *bytes, int32_t count)
{
    // Empty data is not written. CaptureEvent, by contrast, writes a packet of no bytes that
    // carries only its text as a comment.
    if (count <= 0) return;
    PutPacket(direction, bytes, static_cast<uint32_t>(count), nullptr);
}

void CaptureDataNoted(CaptureDirection direction, const void *bytes, int32_t count, const char *comment)
{
    if (count <= 0) return;
    PutPacket(direction, bytes, static_cast<uint32_t>(count), comment);
}

void CaptureEvent(const char *text) { PutPacket(CaptureNoDirection, nullptr, 0, text); }

void CaptureFlush()
{
    // Flushing leaves WriteError as it was, so CaptureWriteError still reports a failure.
    if (Descriptor >= 0 && Buffered > 0) WriteOut();
}

void CaptureClose()
{
    if (Descriptor < 0) return;
    CaptureFlush();
    PlatFileClose(Descriptor);
    Descriptor = -1;
    // WriteError is kept after closing, so a failure can be read once the file is shut.
    Buffered = 0;
}
