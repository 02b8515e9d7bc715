// ESC S: the picture from the controller's payload lines to a bitmap file,
// compared byte for byte with one built here; the checks and their
// messages; the name search; the byte source over the payload lines.
#include <filesystem>

#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Transfers.h"
#include "TransferSupport.h"
#include "ZemriSub/OS.h"

namespace fs = std::filesystem;

namespace {

const std::string Received = "\r>>> Receiving screenshot";

std::string Saved(const std::string &name, int pixels)
{
    return "\r\n>>> Saving ScreenShot: " + DataPath(name) + " (" + std::to_string(pixels) + ")\r\n - complete\r\n";
}

// Runs that fill width x height, cycling through a few colours, some
// across the end of a row, with runs of 0 between.
std::vector<Run16> Picture(int width, int height)
{
    static const uint16_t colours[] = {0x001F, 0x07E0, 0xF800, 0xFFFF, 0x0000, 0x1234, 0x8421};
    std::vector<Run16> runs;
    long left = static_cast<long>(width) * height;
    for (int i = 0; left > 0; ++i) {
        uint8_t count = static_cast<uint8_t>(std::min<long>(left, 1 + (i * 37) % 255));
        runs.push_back({colours[i % 7], count});
        if (i % 5 == 2) runs.push_back({0xABCD, 0});
        left -= count;
    }
    return runs;
}

using ScreenshotCase = std::tuple<const char *, int, int, char, const char *>;

class ScreenshotPictures : public Transfers, public ::testing::WithParamInterface<ScreenshotCase> {};

}  // namespace

// The picture arrives whole and the file holds it, whatever the letter's
// case and the line ends; the dots come every 4000 pixels, the last one
// when the picture is full.
TEST_P(ScreenshotPictures, SavedByteForByte)
{
    auto [what, width, height, letter, lineEnd] = GetParam();
    std::vector<Run16> runs = Picture(width, height);
    ScreenHeader header;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    Feed(ScreenshotStream(ScreenPayload(header, runs), letter, lineEnd));
    ASSERT_TRUE(Run());

    int pixels = width * height;
    std::string dots(static_cast<size_t>(pixels / 4000 + (pixels % 4000 != 0 ? 1 : 0)), '.');
    EXPECT_EQ(console.substr(0, console.find("\r\n>>> Saving")),
              Received + " (" + std::to_string(width) + "x" + std::to_string(height) + ") ..." + dots)
        << what;
    EXPECT_NE(console.find(Saved("ScreenShot001.bmp", pixels)), std::string::npos) << what;
    std::string file = ReadFile(DataPath("ScreenShot001.bmp"));
    std::string expected = ExpectedBitmap(width, height, Pixels(runs));
    ASSERT_EQ(file.size(), expected.size()) << what;
    EXPECT_TRUE(file == expected) << what;
    // The last payload line reaches the receive loop as text.
    EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), "") << what;
}

INSTANTIATE_TEST_SUITE_P(
    Screenshot, ScreenshotPictures,
    ::testing::Values(ScreenshotCase{"4x3, CR LF", 4, 3, 'S', "\r\n"},
                      ScreenshotCase{"lower-case s, CR alone", 5, 7, 's', "\r"},
                      ScreenshotCase{"LF before CR", 3, 2, 'S', "\n\r"},
                      ScreenshotCase{"0x0: headers only", 0, 0, 'S', "\r\n"},
                      ScreenshotCase{"8000 pixels: two dots", 100, 80, 'S', "\r\n"},
                      ScreenshotCase{"100 pixels: one dot", 10, 10, 'S', "\r"},
                      ScreenshotCase{"800x416: the largest that fits", 800, 416, 'S', "\r\n"}),
    [](const auto &info) { return std::to_string(std::get<1>(info.param)) + "x" + std::to_string(std::get<2>(info.param)) + "_" + std::to_string(info.index); });

TEST_F(Transfers, ScreenshotHeaderChecksInOrder)
{
    struct Case {
        const char *what;
        ScreenHeader header;
        std::string message;
    };
    auto with = [](auto change) {
        ScreenHeader h;
        h.width = 2;
        h.height = 1;
        change(h);
        return h;
    };
    const Case cases[] = {
        {"bytes N I", with([](ScreenHeader &h) { h.fileType = 0x4E49; }), " - unknown screenshot format, FileType=4E49"},
        {"type first", with([](ScreenHeader &h) { h.fileType = 0x0001; h.bpp = 8; }), " - unknown screenshot format, FileType=0001"},
        {"8 BPP", with([](ScreenHeader &h) { h.bpp = 8; h.headerSize = 13; }), " - unknown screenshot format (not 16 BPP)"},
        {"header 13", with([](ScreenHeader &h) { h.headerSize = 13; h.tableOffset = 13; }), " - unknown screenshot format, HeaderSize=0D"},
        {"two images", with([](ScreenHeader &h) { h.imageCount = 2; }), " - more than one image"},
        {"table elsewhere", with([](ScreenHeader &h) { h.tableOffset = 14; }), " - cannot handle screenshot format"},
        {"800x417", with([](ScreenHeader &h) { h.width = 800; h.height = 417; }), " - screenshot is too big"},
        {"65535x65535", with([](ScreenHeader &h) { h.width = 65535; h.height = 65535; h.dataOffset = 0; }), " - screenshot is too big"},
        {"data offset 21", with([](ScreenHeader &h) { h.dataOffset = 21; }), " - cannot handle screenshot format"},
    };
    for (const Case &c : cases) {
        console.clear();
        std::string payload = ScreenPayload(c.header, {{0x1111, 2}});
        // One payload line: what is left of it after the failure goes with
        // the reception, the end line reaches the loop.
        Feed(ScreenshotStream(payload, 'S', "\r", 64));
        ASSERT_TRUE(Run()) << c.what;
        EXPECT_EQ(console.substr(0, Received.size() + 2 + c.message.size()), Received + "\r\n" + c.message) << c.what;
        EXPECT_EQ(console.find(">>> Saving"), std::string::npos) << c.what;
        EXPECT_TRUE(DataFiles().empty()) << c.what;
    }
}

// Runs beyond the picture, and payload lines that end before it is full:
// "Data error" and no file.
TEST_F(Transfers, ScreenshotDataErrors)
{
    struct Case {
        const char *what;
        std::vector<Run16> runs;
    };
    const Case cases[] = {
        {"overshoot by one", {{0x1F, 5}, {0x07E0, 2}}},
        {"overshoot inside the last run", {{0x1F, 4}, {0x07E0, 3}}},
        {"a first run larger than the picture", {{0x1F, 255}}},
        {"lines end one pixel early", {{0x1F, 5}}},
        {"no runs at all", {}},
        {"runs of 0 only", {{0x1F, 0}, {0x1F, 0}}},
    };
    for (const Case &c : cases) {
        console.clear();
        ScreenHeader header;
        header.width = 3;
        header.height = 2;
        Feed(ScreenshotStream(ScreenPayload(header, c.runs)));
        ASSERT_TRUE(Run()) << c.what;
        EXPECT_NE(console.find("\r\nData error\r\n"), std::string::npos) << c.what << ": " << console;
        EXPECT_EQ(console.find(">>> Saving"), std::string::npos) << c.what;
        EXPECT_TRUE(DataFiles().empty()) << c.what;
        fs::remove_all("Tavrel");
    }
}

// The first free number from 001, gaps reused; 998 written over when all
// are taken.
TEST_F(Transfers, ScreenshotNameSearch)
{
    fs::create_directory("Tavrel");
    ScreenHeader header;
    header.width = 1;
    header.height = 1;
    std::string stream = ScreenshotStream(ScreenPayload(header, {{0xF800, 1}}));

    WriteFile(DataPath("ScreenShot002.bmp"), "two");
    Feed(stream);
    ASSERT_TRUE(Run());
    EXPECT_NE(console.find(Saved("ScreenShot001.bmp", 1)), std::string::npos) << console;
    Feed(stream);
    ASSERT_TRUE(Run());
    EXPECT_NE(console.find(Saved("ScreenShot003.bmp", 1)), std::string::npos) << console;
    EXPECT_EQ(ReadFile(DataPath("ScreenShot002.bmp")), "two");

    for (int n = 1; n <= 998; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "ScreenShot%03d.bmp", n);
        WriteFile(DataPath(name), "old");
    }
    console.clear();
    Feed(stream);
    ASSERT_TRUE(Run());
    EXPECT_NE(console.find(Saved("ScreenShot998.bmp", 1)), std::string::npos) << console;
    EXPECT_EQ(ReadFile(DataPath("ScreenShot998.bmp")), ExpectedBitmap(1, 1, Pixels({{0xF800, 1}})));
    EXPECT_FALSE(fs::exists(DataPath("ScreenShot999.bmp")));
}

// The data folder cannot be made (a file stands in its place): the save
// fails with a message and the program goes on.
TEST_F(Transfers, ScreenshotThatCannotBeSaved)
{
    WriteFile("Tavrel", "not a folder");
    ScreenHeader header;
    header.width = 1;
    header.height = 1;
    Feed(ScreenshotStream(ScreenPayload(header, {{1, 1}})) + "Z");
    ASSERT_TRUE(Run());
    EXPECT_NE(console.find(" - save failed: "), std::string::npos) << console;
    EXPECT_EQ(console.find(" - complete"), std::string::npos);
    EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), "Z");
}

// The byte source: "#" alone and a text of a wrong length give one zero
// byte each; the first line without "#" ends the payload for good.
TEST_F(Transfers, ScreenshotByteSource)
{
    Feed("#\r#QUI\r\n#QUJD\r#\rX\r#QUJD\r");
    CCB ccb{};
    CCBInit(&ccb);
    std::string got;
    for (int i = 0; i < 8; ++i) got += static_cast<char>(CCBGetByte(&ccb));
    EXPECT_EQ(got, std::string("\0\0ABC\0\0\0", 8));
    EXPECT_EQ(ccb.Active, 0);
    CCBRelease(&ccb);
    // The line after the end is still waiting for the receive loop.
    DynamicString line = ReadLine();
    EXPECT_EQ(Bytes(line), "#QUJD");
    StringRelease(&line);
    EXPECT_FALSE(Overran());
}

// A line longer than a string holds is cut at the longest string and the
// rest of it is read and dropped; LF never counts.
TEST_F(Transfers, ReadLineCutAtTheLongestString)
{
    Feed(std::string(40000, 'x') + "\r" + "a\nb\n\r" + std::string(ReadLineLimit, 'y') + "\r");
    DynamicString line = ReadLine();
    EXPECT_EQ(StringLength(line), ReadLineLimit);
    EXPECT_EQ(Bytes(line), std::string(ReadLineLimit, 'x'));
    StringRelease(&line);
    line = ReadLine();
    EXPECT_EQ(Bytes(line), "ab");
    StringRelease(&line);
    line = ReadLine();
    EXPECT_EQ(Bytes(line), std::string(ReadLineLimit, 'y'));
    StringRelease(&line);
    EXPECT_FALSE(Overran());
}

// The payload's bytes are read by the handler: the log holds ESC and what
// the loop itself takes after the payload, nothing of the picture.
TEST_F(Transfers, ScreenshotBytesNotLogged)
{
    ScreenHeader header;
    header.width = 1;
    header.height = 1;
    Feed("a" + ScreenshotStream(ScreenPayload(header, {{1, 1}})) + "b");
    ASSERT_TRUE(Run());
    // The LF after the last payload line's CR starts the loop's bytes.
    EXPECT_EQ(Log(), "a\x1b\nOK\r\nb");
}
