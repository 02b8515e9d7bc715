// Fuzz driver for the receive side of a network serial port's Telnet and
// COM port option codec. The first byte chooses the piece size the bytes
// arrive in and whether the line settings were asked for; the rest is what
// the server sends. Checks: never more data than bytes read, answers within
// their room, answers to option requests bounded over the whole connection,
// the same data whatever the pieces, and bytes without 0xFF are data alone.
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "ZemriSub/TelnetCodec.h"

// Feeds `data` in pieces of `piece`; returns the data and the answer bytes.
static std::vector<uint8_t> Feed(const uint8_t *data, size_t size, size_t piece, bool setLine, size_t *answered)
{
    TelnetState state;
    uint8_t opening[64];
    uint32_t now = 1000;
    TelnetStart(&state, opening, now);
    if (setLine) TelnetSetLine(&state, 0x1FFFF, 1, 1, 0, opening, now);
    std::vector<uint8_t> out;
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> reply;
    *answered = 0;
    for (size_t at = 0; at < size; at += piece) {
        size_t count = std::min(piece, size - at);
        chunk.assign(count + 1, 0xA5);  // one guard byte past the room
        reply.assign(4 * count + 64 + 1, 0x5A);
        int32_t replyLength = -1;
        int32_t length = TelnetReceive(&state, data + at, static_cast<int32_t>(count), chunk.data(), reply.data(),
                                       &replyLength, now);
        FuzzCheck(length >= 0 && static_cast<size_t>(length) <= count, "more data than bytes read");
        FuzzCheck(chunk[count] == 0xA5, "data written past its room");
        FuzzCheck(replyLength >= 0 && static_cast<size_t>(replyLength) <= 4 * count + 64, "answer past its room");
        FuzzCheck(reply[4 * count + 64] == 0x5A, "answer written past its room");
        out.insert(out.end(), chunk.begin(), chunk.begin() + length);
        *answered += static_cast<size_t>(replyLength);
        now += 7;
        TelnetTakeOverdue(&state, now);
        TelnetTakeRefused(&state);
        TelnetTakeFaults(&state);
        TelnetTakeLineErrors(&state);
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    size_t piece = (data[0] & 0x7F) + 1;
    bool setLine = (data[0] & 0x80) != 0;
    ++data;
    --size;
    size_t answeredWhole = 0, answeredPieces = 0;
    std::vector<uint8_t> whole = Feed(data, size, size ? size : 1, setLine, &answeredWhole);
    std::vector<uint8_t> pieces = Feed(data, size, piece, setLine, &answeredPieces);
    FuzzCheck(whole == pieces, "the data depends on how the bytes were split");
    // Three bytes per answered request, plus the settings once (at most 64).
    size_t bound = 3 * (TelnetRequestLimit + 1) + 64;
    FuzzCheck(answeredWhole <= bound && answeredPieces <= bound, "answers not bounded");
    if (size > 0 && !std::memchr(data, 0xFF, size))
        FuzzCheck(whole.size() == size && std::memcmp(whole.data(), data, size) == 0, "plain data changed");
    return 0;
}
