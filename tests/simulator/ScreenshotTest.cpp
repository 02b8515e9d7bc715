// The screenshot answer to "screen h\r": read back here the way Tavrel reads
// it (lines after ESC S, "#" and Base64, big-endian header, checks in their
// order, colour runs) and compared with the display the simulator drew.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "SimDisplay.h"
#include "SimScale.h"
#include "SimScreenshot.h"
#include "SimTestSupport.h"

namespace {

using Screenshot = SimCaptureTest;

// What Receive made of a screenshot message. Width, height and pixels stay as far as reading got
// before the outcome was set, so a failed check can leave them at 0 or part-filled.
struct Received {
    std::string outcome;  // "saved", or the message that ends the reception
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;
    int lines = 0;        // payload lines read
};

// The payload bytes as the reader takes them: one line at a time, only when
// a byte is needed; after the first line without "#" only zero bytes.
struct LineSource {
    // The payload after ESC S and its first line. at is the read position in it, and bytes holds
    // what is still unhanded from the last decoded "#" line.
    std::string message;
    size_t at = 0;
    std::string bytes;
    // Cleared at the first line that does not start with "#". From then on Byte hands out only
    // zeros.
    bool active = true;
    bool exhausted = false;  // a zero was handed out after the lines ended
    int lines = 0;
    bool badLine = false;

    // Reads up to the next CR and consumes it, dropping every LF on the way. For "#AB\r\n#CD", the
    // first call returns "#AB" and the second skips the leftover LF and returns "#CD".
    std::string ReadLine()
    {
        std::string line;
        while (at < message.size() && message[at] != '\r') {
            if (message[at] != '\n') line.push_back(message[at]);
            ++at;
        }
        // With no CR left, at stays at the end, so every later call returns an empty line.
        if (at < message.size()) ++at;
        return line;
    }
    uint8_t Byte()
    {
        if (!active) {
            exhausted = true;
            return 0;
        }
        if (bytes.empty()) {
            std::string line = ReadLine();
            // The empty line that closes the payload lands here as well, so the end of the lines
            // and a line without "#" are treated alike.
            if (line.empty() || line[0] != '#') {
                active = false;
                exhausted = true;
                return 0;
            }
            ++lines;
            if (!TestDecodeBase64(line.substr(1), &bytes)) badLine = true;
            // A "#" line that decodes to nothing hands out a zero but does not end the lines.
            if (bytes.empty()) return 0;
        }
        uint8_t b = static_cast<uint8_t>(bytes[0]);
        bytes.erase(0, 1);
        return b;
    }
    uint32_t Word16() { return Byte() << 8 | Byte(); }
    uint32_t Word32() { return Word16() << 16 | Word16(); }
};

// Reads in Tavrel's order. The first two bytes after the fixed header must be ESC S; the header is
// read field by field; the checks run in a fixed order; colour runs then fill width times height
// pixels.
Received Receive(const std::string &message)
{
    Received r;
    EXPECT_EQ(message.substr(0, 2), "\x1bS");
    LineSource source;
    source.message = message.substr(2);
    source.ReadLine();  // the line after ESC S is ignored
    uint32_t fileType = source.Word16();
    uint32_t headerSize = source.Byte();
    uint32_t bpp = source.Byte();
    source.Word32();  // palette offset
    uint32_t imageCount = source.Word16();
    uint32_t tableOffset = source.Word16();
    char text[80];
    // Each check returns its own outcome, and later fields are not checked. This is what lets each
    // bad kind in EachBadScreenshotFailsAtItsOwnCheck fail at its own message.
    if (fileType != 0x494E) {
        snprintf(text, sizeof text, " - unknown screenshot format, FileType=%04X", fileType);
        r.outcome = text;
        return r;
    }
    if (bpp != 16) return r.outcome = " - unknown screenshot format (not 16 BPP)", r;
    if (headerSize != 12) {
        snprintf(text, sizeof text, " - unknown screenshot format, HeaderSize=%02X", headerSize);
        r.outcome = text;
        return r;
    }
    if (imageCount != 1) return r.outcome = " - more than one image", r;
    if (tableOffset != headerSize) return r.outcome = " - cannot handle screenshot format", r;
    // Width and height are read only after the first five checks pass; otherwise they stay 0.
    r.width = static_cast<int>(source.Word16());
    r.height = static_cast<int>(source.Word16());
    uint32_t dataOffset = source.Word32();
    // The size limit comes before the data offset check. 800 x 416 x 3 = 998400 passes, the
    // largest picture tested; the 320 x 240 display gives 230400.
    if (static_cast<int64_t>(r.width) * r.height * 3 > 1000001) return r.outcome = " - screenshot is too big", r;
    if (dataOffset != 20) return r.outcome = " - cannot handle screenshot format", r;
    int64_t expected = static_cast<int64_t>(r.width) * r.height;
    while (expected > 0) {
        // Each run is a 16-bit colour followed by a one-byte count, so a run covers 0 to 255
        // pixels.
        uint16_t colour = static_cast<uint16_t>(source.Word16());
        int count = source.Byte();
        // Checked after the whole run has been read, so a run read past the end of the lines is
        // rejected before any of its pixels are stored.
        if (source.exhausted) return r.outcome = "lines ended early", r;
        for (int i = 0; i < count; ++i) {
            // A run longer than the pixels still expected fails here rather than being cut short.
            if (expected == 0) return r.outcome = "Data error", r;
            r.pixels.push_back(colour);
            --expected;
        }
    }
    r.lines = source.lines;
    // A line that failed to decode is only reported once all pixels are in, so a header or run
    // outcome wins over it.
    r.outcome = source.badLine ? "bad Base64 line" : "saved";
    return r;
}

// Draws and reads back three display states, with seven scale steps between them. The pixels must
// match DrawDisplay's exactly each time.
TEST_F(Screenshot, TheDisplayComesBackPixelForPixel)
{
    for (int step = 0; step < 3; ++step) {
        std::vector<uint16_t> drawn(DisplayWidth * DisplayHeight);
        Canvas canvas{drawn.data(), DisplayWidth, DisplayHeight};
        DrawDisplay(&canvas);
        Received r = Receive(DisplayScreenshotMessage());
        ASSERT_EQ(r.outcome, "saved");
        EXPECT_EQ(r.width, 320);
        EXPECT_EQ(r.height, 240);
        EXPECT_EQ(r.pixels, drawn) << "after " << step << " steps";
        for (int i = 0; i < 7; ++i) ScaleStep();
    }
}

// Checks the framing Receive relies on. The first line has no bare CR before its CR LF; every "#"
// line holds whole Base64 groups; one empty CR LF line closes the payload.
TEST_F(Screenshot, LineFraming)
{
    std::string message = DisplayScreenshotMessage();
    size_t firstEnd = message.find("\r\n");
    ASSERT_NE(firstEnd, std::string::npos);
    EXPECT_EQ(message.substr(0, firstEnd).find('\r'), std::string::npos);
    // Then "#" lines of at most 76 characters of Base64, each ended by CR LF,
    // and one empty line that ends the payload.
    size_t at = firstEnd + 2;
    int lines = 0;
    while (message[at] == '#') {
        size_t end = message.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string text = message.substr(at + 1, end - at - 1);
        EXPECT_LE(text.size(), 76u);
        EXPECT_EQ(text.size() % 4, 0u);
        std::string bytes;
        EXPECT_TRUE(TestDecodeBase64(text, &bytes)) << text;
        at = end + 2;
        ++lines;
    }
    EXPECT_GT(lines, 10);
    // After the last "#" line only the closing CR LF may remain.
    EXPECT_EQ(message.substr(at), "\r\n");
    EXPECT_EQ(message.find('\x1b', 1), std::string::npos) << "no second escape inside the payload";
}

TEST_F(Screenshot, APictureNotNoise)
{
    std::vector<uint16_t> pixels(DisplayWidth * DisplayHeight);
    Canvas canvas{pixels.data(), DisplayWidth, DisplayHeight};
    DrawDisplay(&canvas);
    std::set<uint16_t> colours(pixels.begin(), pixels.end());
    EXPECT_LE(colours.size(), 12u) << "a few flat colours";
    std::string payload = ScreenshotPayload(pixels.data(), DisplayWidth, DisplayHeight);
    // The raw pixels take two bytes each. For 320 x 240 that is 153600 bytes, so the payload must
    // stay under 38400.
    EXPECT_LT(payload.size(), pixels.size() * 2 / 4) << "the runs compress it well";
    // The title bar is blue with white letters; the big digits are green.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * DisplayWidth + x)]; };
    EXPECT_EQ(at(2, 2), at(318, 20));
    int white = 0, green = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 160; ++x) white += at(x, y) == 0xFFFF;
    uint16_t digitColour = 0;
    // The digit colour is taken as the first pixel on row 75 that differs from that row's leftmost
    // pixel.
    for (int x = 0; x < DisplayWidth && !digitColour; ++x)
        if (at(x, 75) != at(0, 75)) digitColour = at(x, 75);
    for (int y = 54; y < 96; ++y)
        for (int x = 0; x < 262; ++x) green += at(x, y) == digitColour;
    EXPECT_GT(white, 200) << "lettering in the title bar";
    EXPECT_GT(green, 1500) << "large digits of the net weight";
}

// Each run is three bytes: colour high, colour low, count. Runs take a flat pixel count with no
// width, so they run on across row ends; 600 equal pixels split as 255, 255, 90.
TEST_F(Screenshot, RunsSplitAtTheLongestCountAndCrossRows)
{
    struct Case {
        std::vector<uint16_t> pixels;
        std::vector<int> counts;
    };
    std::vector<Case> cases = {
        {std::vector<uint16_t>(600, 7), {255, 255, 90}},
        {std::vector<uint16_t>(255, 7), {255}},
        {{1, 2, 2, 1}, {1, 2, 1}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        std::string runs = ScreenshotRuns(c.pixels.data(), static_cast<int>(c.pixels.size()));
        ASSERT_EQ(runs.size(), c.counts.size() * 3);
        std::vector<uint16_t> back;
        for (size_t i = 0; i < runs.size(); i += 3) {
            EXPECT_EQ(static_cast<uint8_t>(runs[i + 2]), c.counts[i / 3]);
            uint16_t colour = static_cast<uint16_t>(static_cast<uint8_t>(runs[i]) << 8 | static_cast<uint8_t>(runs[i + 1]));
            back.insert(back.end(), static_cast<uint8_t>(runs[i + 2]), colour);
        }
        EXPECT_EQ(back, c.pixels);
    }
}

TEST_F(Screenshot, HeaderBytesAreBigEndian)
{
    std::string header = ScreenshotHeaderBytes(ScreenshotStandardHeader(0x0140, 0x00F0));
    // Twenty bytes in Receive's field order, each wider field high byte first. 0x0140 and 0x00F0
    // are 320 and 240.
    EXPECT_EQ(header, TestBytes({'I', 'N', 12, 16, 0, 0, 0, 0, 0, 1, 0, 12, 0x01, 0x40, 0x00, 0xF0, 0, 0, 0, 20}));
}

TEST_F(Screenshot, EachBadScreenshotFailsAtItsOwnCheck)
{
    struct Case {
        const char *kind;
        const char *outcome;
    };
    const Case cases[] = {
        {"type", " - unknown screenshot format, FileType=4E49"},
        {"bpp", " - unknown screenshot format (not 16 BPP)"},
        {"header", " - unknown screenshot format, HeaderSize=0E"},
        {"count", " - more than one image"},
        {"table", " - cannot handle screenshot format"},
        {"big", " - screenshot is too big"},
        {"offset", " - cannot handle screenshot format"},
        {"overshoot", "Data error"},
        {"short", "lines ended early"},
    };
    int listed = 0;
    while (BadScreenshotKinds[listed]) ++listed;
    EXPECT_EQ(listed, static_cast<int>(std::size(cases)));
    for (const Case &c : cases) {
        std::string what;
        std::string message = BadScreenshotMessage(c.kind, &what);
        ASSERT_FALSE(message.empty()) << c.kind;
        EXPECT_FALSE(what.empty());
        EXPECT_EQ(Receive(message).outcome, c.outcome) << c.kind;
    }
    std::string what = "x";
    // An unknown kind gives an empty message and also clears what.
    EXPECT_EQ(BadScreenshotMessage("nonsense", &what), "");
    EXPECT_EQ(what, "");
}

TEST_F(Screenshot, TheLargestPictureTavrelTakesIsAccepted)
{
    // 800 x 416 fills Tavrel's picture buffer; the picture is a gradient.
    std::vector<uint16_t> pixels(800 * 416);
    // Each pixel holds its row number, so every 800-pixel row is one colour. Each row becomes runs
    // of 255, 255, 255, 35.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i / 800);
    Received r = Receive(ScreenshotMessage(ScreenshotPayload(pixels.data(), 800, 416)));
    EXPECT_EQ(r.outcome, "saved");
    EXPECT_EQ(r.pixels, pixels);
}

}  // namespace
