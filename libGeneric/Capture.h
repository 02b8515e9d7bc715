// Session recordings in the pcapng capture format, which Wireshark and
// tshark open: one interface (the serial port, with its speed and framing),
// one packet per read from the port and per write to it, time-stamped to
// the microsecond, its direction in the packet flags, and the port's own
// events as empty packets that carry a comment.
//
// The link type is LINKTYPE_USER0 (147): the packets are the raw bytes of an
// asynchronous serial line with no framing or header of their own, and no
// registered link type describes that; the user range is the one meant for
// such private data (Wireshark shows it as plain bytes, and a dissector can
// be bound to it under its "DLT User" preferences).
//
// The writer keeps one capture file as module state; the reader works on a
// recording held in memory, trusts nothing in it, and never reads outside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t CaptureLinkType = 147;  // LINKTYPE_USER0

// Directions as the packet flags carry them.
enum CaptureDirection : uint8_t {
    CaptureNoDirection = 0,  // an event
    CaptureInbound = 1,      // received from the line
    CaptureOutbound = 2,     // sent to the line
};

// ------------------------------------------------------------------ writer

// Creates the file and writes the section header and the interface (name:
// the port, description: speed and framing, speed in bits per second).
// False when the file cannot be created; the reason is in PlatErrno().
bool CaptureCreate(const char *path, const char *portName, const char *description, uint64_t bitsPerSecond,
                   const char *application);
bool CaptureIsOpen();
// One packet with the bytes moved, stamped now.
void CaptureData(CaptureDirection direction, const void *bytes, int32_t count);
// The same with a comment (null: none).
void CaptureDataNoted(CaptureDirection direction, const void *bytes, int32_t count, const char *comment);
// An event: a packet without bytes whose comment is the text.
void CaptureEvent(const char *text);
// What is buffered goes to the file.
void CaptureFlush();
// Flushes and closes (nothing when no file is open).
void CaptureClose();
// The system error number of the first write that failed since the file
// was created, 0 while every write has succeeded. A failed file takes no
// more packets.
int CaptureWriteError();
// Time stamps come from this clock (microseconds since 1970, UTC); tests put
// their own here. Null: the system's clock.
extern uint64_t (*CaptureClock)();

// ------------------------------------------------------------------ reader

// One packet of a recording.
struct CaptureRecord {
    uint64_t Time;         // microseconds since 1970, UTC
    CaptureDirection Direction;
    const uint8_t *Bytes;  // inside the recording
    uint32_t Count;
    const char *Comment;   // the first comment (not NUL-terminated), or null
    uint32_t CommentLength;
    uint32_t Interface;    // index within its section
};

// Where the reader stands in a recording.
struct CaptureReader {
    const uint8_t *Data;
    size_t Size;
    size_t Position;
    bool Swapped;          // the section was written with the other byte order
    bool InSection;
    uint32_t Interfaces;   // interfaces of the current section
    // Per interface (the first CaptureInterfaceLimit): time-stamp units per
    // second as a power of ten or of two, and the first name and
    // description.
    uint8_t Resolution[16];
    const char *Name[16];
    uint16_t NameLength[16];
    const char *Description[16];
    uint16_t DescriptionLength[16];
    char Error[96];        // why reading stopped, after CaptureNext returned -1
};
constexpr uint32_t CaptureInterfaceLimit = 16;

// The whole recording file in memory, for the reader; false (errno says
// why) when it cannot be read.
bool CaptureLoadFile(const char *path, std::vector<uint8_t> *data);
// Starts reading the recording (which must stay in memory while it is read).
void CaptureReaderStart(CaptureReader *reader, const uint8_t *data, size_t size);
// The recording has a new place, perhaps longer (a file that grows while it
// is followed): the reader goes on there. The old place must still be
// there during the call.
void CaptureReaderMove(CaptureReader *reader, const uint8_t *data, size_t size);
// The next packet: 1 with the record filled in, 0 at the end of the
// recording, -1 for a recording that is damaged there (Error says how).
int CaptureNext(CaptureReader *reader, CaptureRecord *record);
