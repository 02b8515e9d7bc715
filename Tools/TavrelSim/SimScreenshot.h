// The screenshot the controller sends for "screen h\r": ESC S, a line Tavrel
// ignores, the payload as lines of "#" and Base64 text, and an empty line
// that ends them. The payload is a 20-byte big-endian header (container
// type "IN", header size 12, 16 bits per pixel, one image whose table entry
// follows the header: width, height, data offset 20) and the pixels as runs
// of a 16-bit colour and an 8-bit count.
#pragma once
#include <cstdint>
#include <string>

struct ScreenshotHeader {
    uint16_t fileType;       // 0x494E, "I" "N"
    uint8_t headerSize;      // 12
    uint8_t bitsPerPixel;    // 16
    uint32_t paletteOffset;  // not used by the reader
    uint16_t imageCount;     // 1
    uint16_t tableOffset;    // = headerSize
    uint16_t width;
    uint16_t height;
    uint32_t dataOffset;     // 20
};

// Decoded bytes per payload line: 57 give 76 characters of Base64.
constexpr int ScreenshotLineBytes = 57;

ScreenshotHeader ScreenshotStandardHeader(uint16_t width, uint16_t height);
// The 20 header bytes, big-endian, in the reader's order.
std::string ScreenshotHeaderBytes(const ScreenshotHeader &header);
// The pixels as runs: each run at most 255 pixels of one colour, crossing
// rows freely.
std::string ScreenshotRuns(const uint16_t *pixels, int count);
// Header and runs of a whole picture.
std::string ScreenshotPayload(const uint16_t *pixels, uint16_t width, uint16_t height);
// The payload as sent after the request: ESC S and its first line, the "#"
// lines (CR LF after each), the empty line that ends them.
std::string ScreenshotMessage(const std::string &payload);
// The screenshot of the display as it stands.
std::string DisplayScreenshotMessage();

// The deliberately bad screenshots, by name: type (header bytes "N" "I"),
// bpp, header, count, table, big (800 x 417), offset, overshoot (one pixel
// too many), short (the lines end half-way through the pixels).
extern const char *const BadScreenshotKinds[];
// The message for a kind, and in `what` the text that says what is wrong;
// empty for an unknown kind.
std::string BadScreenshotMessage(const char *kind, std::string *what);
