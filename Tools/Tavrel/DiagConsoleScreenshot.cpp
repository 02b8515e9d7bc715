// ESC S: the controller's screen as a bitmap file. The picture arrives as
// lines of "#" and Base64 text holding a small container of the
// controller's own: a header, one image-table entry and 16-bit colour runs.
// It is converted to 24 bits and saved as the next ScreenShotNNN.bmp.
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Transfers.h"

#include <cstring>

#include "ZemriSub/OS.h"
#include "libGeneric/Bitmap.h"
#include "libGeneric/Code64.h"
#include "libGeneric/Colour16.h"
#include "libGeneric/StringUtility.h"

constexpr uint16_t ScreenFileType = 0x494E;  // "IN"
constexpr uint8_t ScreenHeaderSize = 12;
constexpr uint8_t ScreenBPP = 16;
constexpr uint32_t ScreenDataOffset = 20;
constexpr int32_t PaletteSize = 766;
constexpr int32_t DotInterval = 4000;

void CCBInit(CCB *ccb)
{
    StringRelease(&ccb->Line);
    StringRelease(&ccb->Bytes);
    ccb->Position = 0;
    ccb->Active = 1;
}

void CCBRelease(CCB *ccb)
{
    StringRelease(&ccb->Line);
    StringRelease(&ccb->Bytes);
    ccb->Position = 0;
    ccb->Active = 0;
}

uint8_t CCBGetByte(CCB *ccb)
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    if (!ccb->Active) return 0;
    if (ccb->Position >= StringLength(ccb->Bytes)) {
        StringRelease(&ccb->Bytes);
        ccb->Position = 0;
        DynamicString line = ReadLine();
        if (StringLength(line) == 0 || StringText(line)[0] != '#') {
            ccb->Active = 0;
            StringRelease(&line);
            return 0;
        }
        DynamicString text = MidToEnd(line, 1);
        ccb->Bytes = Decode64(text);
        StringRelease(&text);
        StringRelease(&line);
        // A line that decoded to nothing gives one zero byte.
        if (StringLength(ccb->Bytes) == 0) return 0;
    }
    return static_cast<uint8_t>(StringText(ccb->Bytes)[ccb->Position++]);
}

static int32_t CCBSourceGet(void *context) { return CCBGetByte(static_cast<CCB *>(context)); }

static void Say(const char *text) { SioPutText(&ConsoleOut, text); }

// A failed check: its message on a new line; the reception ends.
static void Refuse(const char *text)
{
    Say("\r\n");
    Say(text);
}

// The first free name from ScreenShot001.bmp up; ScreenShot998.bmp, written
// over, when all are taken.
static DynamicString ScreenshotName()
{
    DynamicString name = 0;
    for (int n = 1; n <= 998; ++n) {
        DynamicString file = StringConcat(StringConstant("ScreenShot"), 0);
        SIO sink = SioStringAppendSink(&file);
        SioPutIntFormatted(&sink, n, FMT_ZERO_PAD, 0, 3, 0, 0);
        StringAppend(&file, StringConstant(".bmp"));
        DynamicString path = DataFolderPath(file);
        StringAssign(&name, path);
        StringRelease(&path);
        StringRelease(&file);
        if (!FileExists(name)) break;
    }
    return name;
}

// Reads the header and the image-table entry; false (with the message
// written) when the picture cannot be taken.
static bool ReadHeader(SIO *source, uint16_t *width, uint16_t *height)
{
    uint16_t fileType = 0, imageCount = 0, tableOffset = 0;
    uint8_t headerSize = 0, bpp = 0;
    uint32_t paletteOffset = 0, dataOffset = 0;
    SioGetWord16(source, &fileType);
    SioGetByte(source, &headerSize);
    SioGetByte(source, &bpp);
    SioGetWord32(source, &paletteOffset);
    SioGetWord16(source, &imageCount);
    SioGetWord16(source, &tableOffset);
    if (fileType != ScreenFileType) {
        Refuse(" - unknown screenshot format, FileType=");
        SioPutHex16(&ConsoleOut, fileType);
        return false;
    }
    if (bpp != ScreenBPP) {
        Refuse(" - unknown screenshot format (not 16 BPP)");
        return false;
    }
    if (headerSize != ScreenHeaderSize) {
        Refuse(" - unknown screenshot format, HeaderSize=");
        SioPutHex8(&ConsoleOut, headerSize);
        return false;
    }
    if (imageCount != 1) {
        Refuse(" - more than one image");
        return false;
    }
    if (tableOffset != headerSize) {
        Refuse(" - cannot handle screenshot format");
        return false;
    }
    SioGetWord16(source, width);
    SioGetWord16(source, height);
    SioGetWord32(source, &dataOffset);
    if (static_cast<int64_t>(*width) * *height * 3 > ImageDataSize) {
        Refuse(" - screenshot is too big");
        return false;
    }
    if (dataOffset != ScreenDataOffset) {
        Refuse(" - cannot handle screenshot format");
        return false;
    }
    return true;
}

// The runs into imageData; false (with "Data error" written) when they
// overshoot the picture or the payload ends before it is filled.
static bool ReadPixels(SIO *source, CCB *ccb, int32_t expected, uint8_t *imageData, int32_t *pixels)
{
    *pixels = 0;
    while (expected > 0) {
        // Once the payload lines have ended only zero bytes would follow:
        // runs of no pixels, for ever.
        if (!ccb->Active) {
            Say("\r\n");
            Say("Data error");
            Say("\r\n");
            return false;
        }
        uint16_t colour = 0;
        uint8_t count = 0;
        SioGetWord16(source, &colour);
        SioGetByte(source, &count);
        uint8_t red, green, blue;
        Colour16ToRGB(colour, &red, &green, &blue);
        for (int i = 0; i < count; ++i) {
            if (expected == 0) {
                Say("\r\n");
                Say("Data error");
                Say("\r\n");
                return false;
            }
            uint8_t *at = imageData + 3 * *pixels;
            at[0] = red;
            at[1] = green;
            at[2] = blue;
            ++*pixels;
            --expected;
            if (expected % DotInterval == 0) Say(".");
        }
    }
    return true;
}

static void SayFailedWith(int16_t error)
{
    DynamicString reason = ErrorText(error);
    SaySaveFailed(reason);
    StringRelease(&reason);
}

// Writes the bitmap into a file created once, here: a file that cannot be
// created, written or closed is a message, never the end of the program.
static void SaveBitmap(DynamicString name, uint16_t width, uint16_t height, const uint8_t *imageData,
                       const uint8_t *palette)
{
    int16_t error = FileCreateString(&BMPFile, name);
    if (error != 0) {
        SayFailedWith(error);
        return;
    }
    bool written = WriteBMPContents(24, width, height, imageData, palette);
    error = FileClose(&BMPFile);
    if (error != 0) {
        SayFailedWith(error);
    } else if (written) {
        Say("\r\n");
        Say(" - complete");
        Say("\r\n");
    } else {
        Say("\r\n");
        Say(" - save failed");
    }
}

void ReceiveScreenshot()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    Say("\r>>> Receiving screenshot");
    CCB ccb{};
    ccb.Line = ReadLine();
    CCBInit(&ccb);
    SIO source = SioBoundFunctionSource(reinterpret_cast<void *>(CCBSourceGet),
                                        reinterpret_cast<uintptr_t>(&ccb), 11);

    uint16_t width = 0, height = 0;
    if (!ReadHeader(&source, &width, &height)) {
        CCBRelease(&ccb);
        return;
    }
    Say(" (");
    SioPutInt(&ConsoleOut, width);
    Say("x");
    SioPutInt(&ConsoleOut, height);
    Say(") ...");

    uint8_t *imageData = static_cast<uint8_t *>(GuardedAlloc(DiagConsoleModuleName, __LINE__, ImageDataSize));
    uint8_t *palette = static_cast<uint8_t *>(GuardedAlloc(DiagConsoleModuleName, __LINE__, PaletteSize));
    int32_t pixels = 0;
    if (ReadPixels(&source, &ccb, static_cast<int32_t>(width) * height, imageData, &pixels)) {
        MakeDataFolder();
        DynamicString name = ScreenshotName();
        Say("\r\n");
        Say(">>> Saving ScreenShot: ");
        SioPutString(&ConsoleOut, name);
        Say(" (");
        SioPutInt(&ConsoleOut, pixels);
        Say(")");
        SaveBitmap(name, width, height, imageData, palette);
        StringRelease(&name);
    }
    GuardedFree(DiagConsoleModuleName, __LINE__, palette);
    GuardedFree(DiagConsoleModuleName, __LINE__, imageData);
    CCBRelease(&ccb);
}
