// The in-memory byte source.
#include "MemorySource.h"

#include <algorithm>
#include <cstring>

namespace {

// State shared by every call: MemorySourceSet puts all of it back, so each case starts at position
// 0 with no overrun and nothing counted as handed out.
std::string Bytes;
size_t Position = 0;
MemorySourcePieces Pieces = MemorySourcePieces::Fixed;
size_t Piece = 4096;
MemorySourceEnd End = MemorySourceEnd::Filler;
bool Overran = false;
uint64_t Handed = 0;

}  // namespace

void MemorySourceSet(const std::string &bytes, MemorySourcePieces pieces, size_t piece, MemorySourceEnd end)
{
    Bytes = bytes;
    Position = 0;
    Pieces = pieces;
    // A piece size of 0 becomes 1, so a Fixed read hands out at least one byte while bytes remain.
    Piece = piece > 0 ? piece : 1;
    End = end;
    Overran = false;
    Handed = 0;
}

void MemorySourceAppend(const std::string &bytes) { Bytes += bytes; }

int32_t MemorySourceRead(CommPortHandle, void *buffer, int32_t count)
{
    uint8_t *out = static_cast<uint8_t *>(buffer);
    if (count <= 0) return 0;
    // Repeat wraps to the start once the bytes are used up; an empty string cannot wrap and falls
    // through to the filler.
    if (Position >= Bytes.size() && End == MemorySourceEnd::Repeat && !Bytes.empty()) Position = 0;
    if (Position < Bytes.size()) {
        // FromInput sizes the read from the byte at the position: 'A' (65) gives 1 + 65 % 64 = 2
        // bytes, then capped by the bytes left and by count.
        size_t n = Pieces == MemorySourcePieces::FromInput ? 1 + static_cast<uint8_t>(Bytes[Position]) % 64 : Piece;
        n = std::min({n, Bytes.size() - Position, static_cast<size_t>(count)});
        std::memcpy(out, Bytes.data() + Position, n);
        Position += n;
        Handed += n;
        return static_cast<int32_t>(n);
    }
    // Filler bytes are not added to Handed; only Overran records that the end was passed.
    Overran = true;
    static const uint8_t filler[3] = {13, 27, 0};
    int32_t n = std::min<int32_t>(count, 3);
    std::memcpy(out, filler, static_cast<size_t>(n));
    return n;
}

size_t MemorySourceLeft() { return Position < Bytes.size() ? Bytes.size() - Position : 0; }
bool MemorySourceOverran() { return Overran; }
uint64_t MemorySourceHanded() { return Handed; }
