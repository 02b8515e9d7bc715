/*
 * Fixture and helpers for the transfer tests. SetUp makes a fresh temporary directory, makes it
 * current, points PONDRAREGISTRY at a store inside it, feeds the receive loop from an in-memory
 * source, opens the log and captures console output through a tap; TearDown removes the tap,
 * returns to the starting directory and deletes the tree. Run turns the receive loop until both
 * the fed bytes and the receive buffer are used. The remaining helpers build expected results
 * without the program's code: big-endian screenshot payloads, Base64 lines, widened colours and a
 * 24-bit top-down BMP.
 */
#include "TransferSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Session.h"
#include "ZemriSub/OS.h"
#include "support/MemorySource.h"
#include "terminal/Console.h"

namespace fs = std::filesystem;

namespace {

// Points at the running fixture's console string between SetUp and TearDown; while it is null, Tap
// drops the byte.
std::string *ConsoleText = nullptr;

// Installed as ConsoleTap, so each byte shown on the console is appended to the test's console
// string.
void Tap(uint8_t ch)
{
    if (ConsoleText) ConsoleText->push_back(static_cast<char>(ch));
}

}  // namespace

void Transfers::SetUp()
{
    StringHeapCreate();
    // The clock stamp and this counter together keep directory names distinct even when two
    // fixtures start within one clock tick.
    static std::atomic<int> serial{0};
    started = fs::current_path();
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    home = fs::temp_directory_path() /
           ("tavrel-transfers-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    fs::create_directories(home);
    fs::current_path(home);
    std::string registry = (home / "registry").string();
    // Each test gets its own registry store inside its directory, so stored values never carry
    // over between tests.
    SetEnv(StringConstant("PONDRAREGISTRY"), StringConstant(registry.c_str()));

    SessionReset();
    MemorySourceSet("", MemorySourcePieces::Fixed, 1000);
    // The receive loop reads the fed bytes instead of a real port.
    ReceiveSource = MemorySourceRead;
    MessageHook = IgnoreMessage;
    // The relative name lands in home, which is current; Log reads home / "session.log", so the
    // two names must match. A failed ASSERT here returns from SetUp early.
    ASSERT_EQ(FileCreateString(&LogFile, StringConstant("session.log")), 0);
    StringAssignText(&LogFileName, "session.log");
    console.clear();
    // The string pointer is set before the tap is installed.
    ConsoleText = &console;
    ConsoleTap = Tap;
}

void Transfers::TearDown()
{
    // The tap goes first, so nothing printed during teardown reaches the console string.
    ConsoleTap = nullptr;
    ConsoleText = nullptr;
    SessionReset();
    // The test's directory is current until here, so the old directory is restored before removal;
    // the error_code overload keeps a failed removal from throwing.
    fs::current_path(started);
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

void Transfers::Feed(const std::string &bytes) { MemorySourceAppend(bytes); }

// Bytes can be pending in two places, the memory source and the receive buffer (ReceivePos <
// ReceiveCount), so both are drained. The loop stops early once a handler has read past the end.
bool Transfers::Run()
{
    while (!MemorySourceOverran() && (MemorySourceLeft() > 0 || ReceivePos < ReceiveCount)) ReceiveOneByte();
    // Returning false as well as failing lets a caller stop the test with ASSERT_TRUE(Run()).
    EXPECT_FALSE(MemorySourceOverran()) << "a handler read past the bytes sent";
    return !MemorySourceOverran();
}

bool Transfers::Overran() const { return MemorySourceOverran(); }

std::string Transfers::Log()
{
    // Buffered log bytes must reach the disk before the file is read back.
    FileFlush(&LogFile);
    return ReadFile(home / "session.log");
}

std::string DataPath(const std::string &name) { return std::string(DataFolder) + OsPathSeparator + name; }

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // "<missing>" tells an unreadable file apart from an empty one.
    if (!in) return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> DataFiles()
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload gives an empty list when the data folder does not exist. The sort is
    // needed because directory order is unspecified.
    for (const fs::directory_entry &entry : fs::directory_iterator(DataFolder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FilesOutsideDataFolder(const fs::path &home)
{
    std::vector<std::string> names;
    // Directories are listed as well as files. An entry is skipped when the first part of its
    // relative path is the data folder, "registry" or "session.log"; for example, "x/y" reports
    // both "x" and "x/y".
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(home)) {
        fs::path relative = fs::relative(entry.path(), home);
        std::string first = relative.begin()->string();
        if (first == DataFolder || first == "registry" || first == "session.log") continue;
        names.push_back(relative.string());
    }
    return names;
}

std::string Bytes(DynamicString value)
{
    int16_t length = StringLength(value);
    // A length of zero or below gives an empty string without reading StringText.
    return length <= 0 ? std::string() : std::string(StringText(value), static_cast<size_t>(length));
}

// ---------------------------------------------------------- screenshots

static void Big(std::string *out, uint32_t value, int bytes)
{
    // Most significant byte first, keeping the low 8 bits of each shift; 0x494E in 2 bytes gives
    // 0x49 then 0x4E.
    for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<char>(value >> (8 * i)));
}

static void Little(std::string *out, uint32_t value, int bytes)
{
    // Least significant byte first; 54 in 4 bytes gives 0x36, 0, 0, 0.
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

std::string ScreenPayload(const ScreenHeader &h, const std::vector<Run16> &runs)
{
    std::string out;
    // The header takes 2+1+1+4+2+2+2+2+4 = 20 bytes, which matches the default dataOffset of 20.
    // Each run then adds 3 bytes.
    Big(&out, h.fileType, 2);
    Big(&out, h.headerSize, 1);
    Big(&out, h.bpp, 1);
    Big(&out, h.paletteOffset, 4);
    Big(&out, h.imageCount, 2);
    Big(&out, h.tableOffset, 2);
    Big(&out, h.width, 2);
    Big(&out, h.height, 2);
    Big(&out, h.dataOffset, 4);
    for (const Run16 &run : runs) {
        Big(&out, run.colour, 2);
        Big(&out, run.count, 1);
    }
    return out;
}

std::string Base64(const std::string &bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Each byte is cast to uint8_t before shifting, so bytes above 127 are not sign-extended
        // into other fields.
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[group >> 18 & 63];
        out += alphabet[group >> 12 & 63];
        // A short last group is padded with '='; one byte 0x4D gives indices 19 and 16, so "TQ==".
        out += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

std::string ScreenshotStream(const std::string &payload, char letter, const std::string &lineEnd, size_t piece)
{
    std::string out = "\x1b";
    out += letter;
    out += "screen h" + lineEnd;
    // With the default piece of 57 bytes, each line holds 76 Base64 characters; only the last
    // piece may be shorter. An empty payload gives no "#" lines.
    for (size_t at = 0; at < payload.size(); at += piece) out += "#" + Base64(payload.substr(at, piece)) + lineEnd;
    out += "OK" + lineEnd;
    return out;
}

void Widen(uint16_t colour, uint8_t *red, uint8_t *green, uint8_t *blue)
{
    // Red is taken from the low 5 bits, green from the next 6 and blue from the top 5. Repeating
    // the top bits maps the full range onto 0..255: r = 0x1F gives 0xF8 | 7 = 0xFF.
    unsigned r = colour & 0x1F, g = colour >> 5 & 0x3F, b = colour >> 11 & 0x1F;
    *red = static_cast<uint8_t>(r << 3 | r >> 2);
    *green = static_cast<uint8_t>(g << 2 | g >> 4);
    *blue = static_cast<uint8_t>(b << 3 | b >> 2);
}

std::vector<uint8_t> Pixels(const std::vector<Run16> &runs)
{
    std::vector<uint8_t> rgb;
    for (const Run16 &run : runs) {
        uint8_t r, g, b;
        Widen(run.colour, &r, &g, &b);
        for (int i = 0; i < run.count; ++i) rgb.insert(rgb.end(), {r, g, b});
    }
    return rgb;
}

std::string ExpectedBitmap(int width, int height, const std::vector<uint8_t> &rgb)
{
    // Rows are padded to a multiple of 4 bytes: width 3 gives 9 bytes, so (9+3)/4*4 = 12.
    uint32_t row = (3u * width + 3) / 4 * 4;
    uint32_t image = row * height;
    std::string out = "BM";
    // The file size is the 14-byte file header plus the 40-byte info header (54 in all) plus the
    // image.
    Little(&out, 54 + image, 4);
    Little(&out, 0, 4);
    Little(&out, 54, 4);
    Little(&out, 40, 4);
    Little(&out, width, 4);
    // A negative height marks the rows as top-down; the uint32_t cast writes its two's-complement
    // bytes.
    Little(&out, static_cast<uint32_t>(-height), 4);
    Little(&out, 1, 2);
    Little(&out, 24, 2);
    Little(&out, 0, 4);
    Little(&out, image, 4);
    for (int field = 0; field < 4; ++field) Little(&out, 0, 4);  // resolutions, colours
    for (int y = 0; y < height; ++y) {
        size_t start = out.size();
        for (int x = 0; x < width; ++x) {
            // Each pixel is written blue, green, red.
            const uint8_t *p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
            out += static_cast<char>(p[2]);
            out += static_cast<char>(p[1]);
            out += static_cast<char>(p[0]);
        }
        while ((out.size() - start) % 4 != 0) out += '\0';
    }
    return out;
}
