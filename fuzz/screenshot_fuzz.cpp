// Fuzz driver for the screenshot payload. The first byte chooses the form
// of the rest: even, the rest is the serial stream after ESC S as it stands
// (line framing, "#" and Base64 included); odd, the rest is the decoded
// payload itself (header, image-table entry and runs), which the driver
// frames as the controller would: a first line, then "#" and Base64 lines
// of 1 to 64 payload bytes (the length from the first byte), then a line
// that ends the payload. A saved picture must be a bitmap of the announced
// size.
#include <string>
#include <sys/stat.h>

#include "FuzzSupport.h"
#include "Tools/Tavrel/Transfers.h"
#include "libGeneric/Code64.h"

static std::string Framed(const uint8_t *data, size_t size, size_t piece)
{
    std::string stream = "screen\r\n";
    for (size_t at = 0; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        DynamicString bytes = StringFromBuffer(data + at, static_cast<int16_t>(n));
        DynamicString text = Encode64(bytes);
        stream += "#";
        stream.append(StringText(text), static_cast<size_t>(StringLength(text)));
        stream += "\r\n";
        StringRelease(&text);
        StringRelease(&bytes);
    }
    stream += "end\r";
    return stream;
}

// A saved ScreenShot001.bmp is 54 bytes of headers and rows of 3 bytes a
// pixel padded to 4, as its own header says.
static void CheckSavedPicture()
{
    FILE *file = std::fopen("Tavrel/ScreenShot001.bmp", "rb");
    if (!file) return;
    uint8_t header[54] = {};
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    FuzzCheck(got == sizeof header, "bitmap shorter than its headers");
    uint32_t width = header[18] | header[19] << 8 | header[20] << 16 | static_cast<uint32_t>(header[21]) << 24;
    int32_t height = static_cast<int32_t>(header[22] | header[23] << 8 | header[24] << 16 |
                                          static_cast<uint32_t>(header[25]) << 24);
    FuzzCheck(width <= 65535 && height <= 0, "bitmap size");
    uint64_t row = (3ull * width + 3) / 4 * 4;
    struct stat info;
    FuzzCheck(stat("Tavrel/ScreenShot001.bmp", &info) == 0, "bitmap gone");
    FuzzCheck(static_cast<uint64_t>(info.st_size) == 54 + row * static_cast<uint64_t>(-height), "bitmap file size");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    FuzzPrepare();
    std::string stream;
    if (data[0] % 2 == 0) stream.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    else stream = Framed(data + 1, size - 1, 1 + data[0] / 2 % 64);
    FuzzFeed(reinterpret_cast<const uint8_t *>(stream.data()), stream.size());
    ReceiveScreenshot();
    CheckSavedPicture();
    return 0;
}
