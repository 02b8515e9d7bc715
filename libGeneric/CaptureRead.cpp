// The capture reader: walks the blocks of a pcapng recording held in
// memory. A recording may come from anywhere, so every length is checked
// against the block that holds it and every block against the recording
// before a byte of it is used; either byte order is read; blocks it does
// not know are stepped over.
#include <cstdio>
#include <cstring>

#include "libGeneric/Capture.h"

// The section header type reads as the same number in either byte order, so CaptureNext can
// recognise a section header before it has learnt that section's byte order.
constexpr uint32_t SectionHeaderType = 0x0A0D0D0A;
constexpr uint32_t InterfaceType = 1;
constexpr uint32_t EnhancedPacketType = 6;
constexpr uint32_t ByteOrderMagic = 0x1A2B3C4D;
// This is how ByteOrderMagic reads when taken in the other byte order. Only the low bytes of the
// two are compared, to choose the order from a section header's first magic byte.
constexpr uint32_t SwappedMagic = 0x4D3C2B1A;

static uint16_t Get16(const CaptureReader *reader, const uint8_t *at)
{
    // The value is built byte by byte, so the host's own byte order plays no part. Not Swapped
    // reads little-endian and Swapped reads big-endian: bytes 01 02 give 0x0201 and 0x0102.
    return reader->Swapped ? static_cast<uint16_t>(at[0] << 8 | at[1]) : static_cast<uint16_t>(at[1] << 8 | at[0]);
}

static uint32_t Get32(const CaptureReader *reader, const uint8_t *at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Swapped takes the bytes in order (big-endian); otherwise it runs from at[3] down to
        // at[0].
        int index = reader->Swapped ? i : 3 - i;
        value = value << 8 | at[index];
    }
    return value;
}

static int Fail(CaptureReader *reader, const char *why)
{
    // The position given is that of the block being read, not of the bad field inside it.
    std::snprintf(reader->Error, sizeof reader->Error, "damaged recording at byte %llu: %s",
                  static_cast<unsigned long long>(reader->Position), why);
    // With Position at Size, the next CaptureNext finds nothing left and returns 0, so a walk
    // stops after its first error.
    reader->Position = reader->Size;  // nothing more is read
    return -1;
}

void CaptureReaderStart(CaptureReader *reader, const uint8_t *data, size_t size)
{
    // Zeroing clears Position, Swapped, InSection, Interfaces and every Name and Description
    // pointer. With null data, Size is 0 and the first CaptureNext returns 0.
    std::memset(reader, 0, sizeof *reader);
    reader->Data = data;
    reader->Size = data ? size : 0;
}

// Name and Description point into Data, so they are moved by their offset into the new bytes, and
// null ones stay null. Position, Swapped and the interface details carry over. Bytes and Comment
// of records already handed out are not moved.
void CaptureReaderMove(CaptureReader *reader, const uint8_t *data, size_t size)
{
    const char *old = reinterpret_cast<const char *>(reader->Data);
    const char *now = reinterpret_cast<const char *>(data);
    for (uint32_t i = 0; i < CaptureInterfaceLimit; ++i) {
        if (reader->Name[i]) reader->Name[i] = now + (reader->Name[i] - old);
        if (reader->Description[i]) reader->Description[i] = now + (reader->Description[i] - old);
    }
    reader->Data = data;
    reader->Size = data ? size : 0;
}

// Walks the options from start to end: calls take(code, value, length) for
// each; false when one runs past the end.
template <typename Take>
static bool WalkOptions(const CaptureReader *reader, const uint8_t *at, const uint8_t *end, Take take)
{
    // An option header is four bytes (code, then length), so fewer than four left cannot start
    // another option.
    while (end - at >= 4) {
        uint16_t code = Get16(reader, at);
        uint16_t length = Get16(reader, at + 2);
        at += 4;
        // Code 0 ends the options as a success, whatever bytes follow it.
        if (code == 0) return true;
        size_t padded = (static_cast<size_t>(length) + 3u) & ~static_cast<size_t>(3u);
        // Values are padded to four bytes: a length of 5 takes 8. The check comes before take, so
        // take never sees bytes past end; it gets the unpadded length.
        if (padded > static_cast<size_t>(end - at)) return false;
        take(code, at, length);
        at += padded;
    }
    // Options may end with the block, without an end-of-options.
    return at == end;
}

// Time-stamp units to microseconds: units per second are 10^n or 2^n.
static uint64_t Microseconds(uint64_t stamp, uint8_t resolution)
{
    // With the high bit set, the units per second are 2^shift; otherwise they are 10^resolution.
    if (resolution & 0x80) {
        uint8_t shift = resolution & 0x7F;
        if (shift == 0) return stamp * 1000000u;
        // A shift of 64 or more cannot be made with 1ull << shift, so the time is given as 0.
        if (shift > 63) return 0;
        uint64_t whole = stamp >> shift;
        uint64_t part = stamp & ((1ull << shift) - 1);
        // part < 2^shift; the product stays inside 64 bits for shift <= 44.
        if (shift > 44) part >>= (shift - 44), shift = 44;
        // With a shift of 10 (1024 units a second) and a stamp of 1536: whole is 1 and part is
        // 512, giving 1000000 + (512000000 >> 10) = 1500000 µs.
        return whole * 1000000u + (part * 1000000u >> shift);
    }
    uint64_t value = stamp;
    // Resolution 3 (milliseconds) with a stamp of 5 gives 5000 µs. Resolution 9 with a stamp of
    // 1234567 gives 1234 µs; the cap of 40 divisions only bounds the loop.
    if (resolution < 6) {
        for (int i = resolution; i < 6; ++i) value *= 10;
    } else {
        for (int i = 6; i < resolution && i < 40; ++i) value /= 10;
    }
    return value;
}

static bool BlockInterface(CaptureReader *reader, const uint8_t *block, uint32_t length)
{
    // 20 bytes is the smallest interface block: type, length, link type and reserved field,
    // snapshot length, and the trailing length.
    if (length < 20) return false;
    // Interfaces beyond the limit are still counted, so BlockPacket checks packet interface
    // numbers against the real count.
    uint32_t index = reader->Interfaces++;
    if (index >= CaptureInterfaceLimit) return true;  // counted, details not kept
    // 6 (microseconds) stands when the block has no resolution option.
    reader->Resolution[index] = 6;
    reader->Name[index] = nullptr;
    reader->NameLength[index] = 0;
    reader->Description[index] = nullptr;
    reader->DescriptionLength[index] = 0;
    // The options lie between the 16 fixed bytes and the trailing length.
    return WalkOptions(reader, block + 16, block + length - 4, [&](uint16_t code, const uint8_t *value, uint16_t size) {
        if (code == 9 && size >= 1) reader->Resolution[index] = value[0];
        // Only the first name option is kept. The pointer is into Data and the text is not
        // terminated: NameLength gives its bytes.
        if (code == 2 && !reader->Name[index]) {
            reader->Name[index] = reinterpret_cast<const char *>(value);
            reader->NameLength[index] = size;
        }
        if (code == 3 && !reader->Description[index]) {
            reader->Description[index] = reinterpret_cast<const char *>(value);
            reader->DescriptionLength[index] = size;
        }
    });
}

static int BlockPacket(CaptureReader *reader, const uint8_t *block, uint32_t length, CaptureRecord *record)
{
    // 32 bytes is the 28 fixed bytes (type, length, interface, two time words, two lengths) plus
    // the trailing length.
    if (length < 32) return Fail(reader, "packet block too short");
    uint32_t interface = Get32(reader, block + 8);
    if (interface >= reader->Interfaces) return Fail(reader, "packet of an interface not described");
    uint64_t stamp = static_cast<uint64_t>(Get32(reader, block + 12)) << 32 | Get32(reader, block + 16);
    uint32_t count = Get32(reader, block + 20);
    uint32_t room = length - 32;
    // Comparing count before rounding it up keeps count + 3 from wrapping. The original length at
    // block + 24 is not read.
    if (count > room) return Fail(reader, "packet longer than its block");
    uint32_t padded = (count + 3u) & ~3u;
    if (padded > room) return Fail(reader, "packet longer than its block");
    // An interface past the limit has no stored resolution, so microseconds are assumed.
    uint8_t resolution = interface < CaptureInterfaceLimit ? reader->Resolution[interface] : 6;
    record->Time = Microseconds(stamp, resolution);
    record->Direction = CaptureNoDirection;
    record->Bytes = block + 28;
    record->Count = count;
    record->Comment = nullptr;
    record->CommentLength = 0;
    record->Interface = interface;
    bool whole = WalkOptions(reader, block + 28 + padded, block + length - 4,
                             [&](uint16_t code, const uint8_t *value, uint16_t size) {
                                 if (code == 2 && size >= 4) {
                                     uint32_t flags = Get32(reader, value);
                                     // Flag value 3 in the low two bits becomes
                                     // CaptureNoDirection; 0, 1 and 2 pass through as
                                     // CaptureDirection values.
                                     record->Direction = static_cast<CaptureDirection>(flags & 3) == 3
                                                             ? CaptureNoDirection
                                                             : static_cast<CaptureDirection>(flags & 3);
                                 }
                                 if (code == 1 && !record->Comment) {
                                     record->Comment = reinterpret_cast<const char *>(value);
                                     record->CommentLength = size;
                                 }
                             });
    // The record has been filled in by now, but the -1 result means it is not to be used.
    if (!whole) return Fail(reader, "packet options run past their block");
    return 1;
}

int CaptureNext(CaptureReader *reader, CaptureRecord *record)
{
    for (;;) {
        // Position never passes Size: it grows only by a block length already checked against
        // left, and Fail sets it to Size.
        size_t left = reader->Size - reader->Position;
        if (left == 0) return 0;
        // Twelve bytes hold the smallest block: type, length and trailing length.
        if (left < 12) return Fail(reader, "block cut short");
        const uint8_t *block = reader->Data + reader->Position;
        uint32_t type = Get32(reader, block);
        if (type == SectionHeaderType) {
            // The byte order is the section's own.
            if (left < 28) return Fail(reader, "section header cut short");
            // The first magic byte chooses the order. Then the whole magic must read as
            // ByteOrderMagic in that order.
            uint8_t first = block[8];
            if (first == (ByteOrderMagic & 0xFF)) reader->Swapped = false;
            else if (first == (SwappedMagic & 0xFF)) reader->Swapped = true;
            else return Fail(reader, "not a pcapng section");
            if (Get32(reader, block + 8) != ByteOrderMagic) return Fail(reader, "not a pcapng section");
        } else if (!reader->InSection) {
            // Any other block ahead of the first section header rejects the data as a whole.
            return Fail(reader, "not a pcapng recording");
        }
        uint32_t length = Get32(reader, block + 4);
        // Since length is at most left, block + length - 4 stays inside the data, so the trailing
        // copy can be read.
        if (length < 12 || length % 4 != 0 || length > left) return Fail(reader, "bad block length");
        if (Get32(reader, block + length - 4) != length) return Fail(reader, "block lengths differ");
        // 1 means a packet record is ready; any other block type is stepped over by its length.
        int result = 2;  // 2: go on with the next block
        if (type == SectionHeaderType) {
            // Only major version 1 is taken; the minor version at offset 14 is not checked.
            if (length < 28 || Get16(reader, block + 12) != 1) return Fail(reader, "unknown pcapng version");
            // A new section starts its interfaces afresh.
            reader->InSection = true;
            // The stored names and resolutions stay until the section's interface blocks overwrite
            // them; only the count starts again.
            reader->Interfaces = 0;
        } else if (type == InterfaceType) {
            if (!BlockInterface(reader, block, length)) return Fail(reader, "bad interface block");
        } else if (type == EnhancedPacketType) {
            result = BlockPacket(reader, block, length, record);
            if (result < 0) return result;
        }
        // Position moves past the packet before it is returned, so the next call starts at the
        // following block.
        reader->Position += length;
        if (result == 1) return 1;
    }
}

// The file's bytes are appended to whatever data already holds.
bool CaptureLoadFile(const char *path, std::vector<uint8_t> *data)
{
    FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) data->insert(data->end(), block, block + got);
    // The read loop stops on end of file or on an error; ferror tells the two apart. On failure,
    // the bytes read so far stay appended.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
