// The screenshot payload, its line framing, and the deliberately bad ones.
#include "SimScreenshot.h"

#include <cstring>
#include <vector>

#include "SimDisplay.h"
#include "libGeneric/Code64.h"
#include "libGeneric/Colour16.h"

// Big-endian, high byte first: 0x1234 gives the bytes 0x12 then 0x34.
static void Put16(std::string *out, uint32_t value)
{
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
    out->push_back(static_cast<char>(value & 0xFF));
}

static void Put32(std::string *out, uint32_t value)
{
    // High half first, so 0x12345678 goes out as 12 34 56 78.
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

ScreenshotHeader ScreenshotStandardHeader(uint16_t width, uint16_t height)
{
    // Fields in declaration order; table offset 12 and data offset 20 point just past the 12-byte
    // header and the 8-byte table entry that holds width, height and data offset.
    return ScreenshotHeader{0x494E, 12, 16, 0, 1, 12, width, height, 20};
}

std::string ScreenshotHeaderBytes(const ScreenshotHeader &header)
{
    std::string out;
    // 2 + 1 + 1 + 4 + 2 + 2 + 2 + 2 + 4 bytes, 20 in all; header size and bits per pixel go out as
    // single bytes.
    Put16(&out, header.fileType);
    out.push_back(static_cast<char>(header.headerSize));
    out.push_back(static_cast<char>(header.bitsPerPixel));
    Put32(&out, header.paletteOffset);
    Put16(&out, header.imageCount);
    Put16(&out, header.tableOffset);
    Put16(&out, header.width);
    Put16(&out, header.height);
    Put32(&out, header.dataOffset);
    return out;
}

std::string ScreenshotRuns(const uint16_t *pixels, int count)
{
    std::string out;
    int i = 0;
    // An empty count gives an empty string.
    while (i < count) {
        uint16_t colour = pixels[i];
        int run = 1;
        while (run < 255 && i + run < count && pixels[i + run] == colour) ++run;
        Put16(&out, colour);
        out.push_back(static_cast<char>(run));
        i += run;
    }
    return out;
}

std::string ScreenshotPayload(const uint16_t *pixels, uint16_t width, uint16_t height)
{
    // width is widened to int before multiplying, so 800 x 417 is counted exactly.
    return ScreenshotHeaderBytes(ScreenshotStandardHeader(width, height)) +
           ScreenshotRuns(pixels, static_cast<int>(width) * height);
}

static std::string Base64(const std::string &bytes)
{
    // Each call gets at most ScreenshotLineBytes bytes from ScreenshotMessage, within the int16_t
    // length. Both strings are released once the text is copied out.
    DynamicString input = StringFromBuffer(bytes.data(), static_cast<int16_t>(bytes.size()));
    DynamicString text = Encode64(input);
    std::string out(StringText(text), static_cast<size_t>(StringLength(text)));
    StringRelease(&text);
    StringRelease(&input);
    return out;
}

std::string ScreenshotMessage(const std::string &payload)
{
    std::string out = "\x1bS";
    out += "SCREEN W-200\r\n";
    // 57 bytes a line, the last one shorter: a 200-byte payload gives lines of 57, 57, 57 and 29
    // bytes.
    for (size_t at = 0; at < payload.size(); at += ScreenshotLineBytes) {
        out += "#";
        out += Base64(payload.substr(at, ScreenshotLineBytes));
        out += "\r\n";
    }
    // The empty line that ends the payload; an empty payload gives just the first line and this.
    out += "\r\n";
    return out;
}

std::string DisplayScreenshotMessage()
{
    // One 16-bit colour per pixel, drawn into by DrawDisplay through the canvas.
    std::vector<uint16_t> pixels(static_cast<size_t>(DisplayWidth) * DisplayHeight);
    Canvas canvas{pixels.data(), DisplayWidth, DisplayHeight};
    DrawDisplay(&canvas);
    return ScreenshotMessage(ScreenshotPayload(pixels.data(), DisplayWidth, DisplayHeight));
}

// Ends in nullptr so that the list can be walked without a count.
const char *const BadScreenshotKinds[] = {"type", "bpp", "header", "count", "table",
                                          "big", "offset", "overshoot", "short", nullptr};

// A small picture for the kinds that fail in the pixels: a frame and a cross.
static std::vector<uint16_t> SmallPicture(int width, int height)
{
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    Canvas canvas{pixels.data(), width, height};
    // White ground, blue frame, and a red diagonal from the top-left corner as long as the shorter
    // side.
    FillRect(&canvas, 0, 0, width, height, RGBToColour16(255, 255, 255));
    FrameRect(&canvas, 0, 0, width, height, RGBToColour16(0, 0, 255));
    for (int i = 0; i < width && i < height; ++i) FillRect(&canvas, i, i, 1, 1, RGBToColour16(255, 0, 0));
    return pixels;
}

std::string BadScreenshotMessage(const char *kind, std::string *what)
{
    // Each kind starts from the standard 40 x 20 header and changes one thing.
    ScreenshotHeader header = ScreenshotStandardHeader(40, 20);
    // A null kind is taken as the empty name, which no branch matches.
    std::string k = kind ? kind : "";
    if (k == "type") {
        header.fileType = 0x4E49;
        *what = "header bytes N I instead of I N";
    } else if (k == "bpp") {
        header.bitsPerPixel = 8;
        *what = "8 bits per pixel";
    } else if (k == "header") {
        // The table offset moves with it, so only the header size is off and the table still
        // follows the header.
        header.headerSize = 14;
        header.tableOffset = 14;
        *what = "header size 14";
    } else if (k == "count") {
        header.imageCount = 2;
        *what = "two images";
    } else if (k == "table") {
        header.tableOffset = 16;
        *what = "image table at 16, not after the header";
    } else if (k == "big") {
        header.width = 800;
        header.height = 417;
        *what = "800 x 417 pixels, too big";
    } else if (k == "offset") {
        header.dataOffset = 24;
        *what = "pixel data offset 24";
    } else if (k == "overshoot" || k == "short") {
        std::vector<uint16_t> pixels = SmallPicture(header.width, header.height);
        std::string runs = ScreenshotRuns(pixels.data(), static_cast<int>(pixels.size()));
        if (k == "overshoot") {
            // The last run claims one pixel more than the picture has.
            runs[runs.size() - 1] = static_cast<char>(static_cast<uint8_t>(runs.back()) + 1);
            *what = "the last run overshoots the picture by one pixel";
        } else {
            // Halved, then cut down to whole 3-byte runs: 300 bytes become 150, that is 50 runs.
            runs.resize(runs.size() / 2 / 3 * 3);
            *what = "the lines end half-way through the pixels";
        }
        // These two kinds carry a good header with bad runs.
        return ScreenshotMessage(ScreenshotHeaderBytes(header) + runs);
    } else {
        // An unknown kind: what is emptied and the message is empty.
        what->clear();
        return "";
    }
    // The header alone: the reader stops at it, and nothing of the picture is
    // left over to reach the screen as text.
    return ScreenshotMessage(ScreenshotHeaderBytes(header));
}
