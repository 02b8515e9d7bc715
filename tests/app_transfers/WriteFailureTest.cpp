// Files that cannot be written to the end: every transfer says " - save
// failed: " with the system's reason and never " - complete"; the log and
// a save file say it once, on a line of their own, and the program goes on.
// The disk fills up by way of the process's file-size limit, which exists
// on Linux only.
#ifndef _WIN32
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>

#include "Tools/Tavrel/Receive.h"
#include "TransferSupport.h"
#include "ZemriSub/OS.h"

namespace fs = std::filesystem;

namespace {

const std::string Esc = "\x1b";

// While it lives, no file of the process grows beyond `bytes` (a write
// beyond fails with EFBIG, as a write to a full disk fails with ENOSPC).
struct FileSizeLimit {
    struct rlimit before {};
    void (*handler)(int) = SIG_DFL;
    bool set = false;
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &before) != 0) return;
        if (before.rlim_max != RLIM_INFINITY && before.rlim_max < bytes) return;
        handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = bytes;
        set = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
    }
};

const rlim_t Limit = 50000;

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

int Count(const std::string &text, const std::string &part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

const std::string TooLarge = std::strerror(EFBIG);

}  // namespace

TEST_F(Transfers, CsvFileThatCannotBeWrittenIsAFailure)
{
    std::string text = Pattern(80000);
    {
        FileSizeLimit limit(Limit);
        if (!limit.set) GTEST_SKIP() << "the file size limit cannot be set";
        Feed(Esc + "Cfull\r" + text + Esc + "Z");
        ASSERT_TRUE(Run());
    }
    std::string path = DataPath("full_000.csv");
    EXPECT_EQ(Count(console, "Cannot write file (" + TooLarge + "): " + path), 1) << console;
    EXPECT_NE(console.find("\r\n - save failed: " + TooLarge), std::string::npos) << console;
    EXPECT_EQ(console.find(" - complete"), std::string::npos) << console;
    // What was written is the start of the text, nothing after a gap.
    EXPECT_EQ(ReadFile(path), text.substr(0, Limit));
    EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), "Z");
}

// ESC F writes the whole file at once: the part that fits goes to disk and
// the reason is the real one, not an older text.
TEST_F(Transfers, BinaryFileThatCannotBeWrittenIsAFailure)
{
    // An older failure leaves its text behind.
    EXPECT_FALSE(RemoveFile(StringConstant("no such file here")));
    std::string data = Pattern(90000);
    std::string stream = Esc + "F" + "\x08" "full.bin";
    for (size_t at = 0; at < data.size(); at += 200) stream += static_cast<char>(200) + data.substr(at, 200);
    stream += std::string(1, '\0') + "Z";
    {
        FileSizeLimit limit(Limit);
        if (!limit.set) GTEST_SKIP() << "the file size limit cannot be set";
        Feed(stream);
        ASSERT_TRUE(Run());
    }
    EXPECT_NE(console.find("\r\n - save failed: " + TooLarge), std::string::npos) << console;
    EXPECT_EQ(console.find(" - complete"), std::string::npos) << console;
    EXPECT_EQ(ReadFile(DataPath("full.bin")), data.substr(0, Limit));
}

TEST_F(Transfers, ScreenshotThatCannotBeWrittenIsAFailure)
{
    ScreenHeader header;
    header.width = 200;
    header.height = 100;  // 60,000 bytes of pixels
    std::vector<Run16> runs;
    for (int i = 0; i < 100; ++i) runs.push_back({static_cast<uint16_t>(i * 517), 200});
    std::string stream = ScreenshotStream(ScreenPayload(header, runs)) + "Z";
    {
        FileSizeLimit limit(Limit);
        if (!limit.set) GTEST_SKIP() << "the file size limit cannot be set";
        Feed(stream);
        ASSERT_TRUE(Run());
    }
    EXPECT_NE(console.find("\r\n - save failed: " + TooLarge), std::string::npos) << console;
    EXPECT_EQ(console.find(" - complete"), std::string::npos) << console;
    EXPECT_EQ(fs::file_size(DataPath("ScreenShot001.bmp")), Limit);
}

// A save file and the log that stop growing: one line each, with the
// reason and the name; the lines keep coming and are shown, and each file
// keeps what came before its failure.
TEST_F(Transfers, SaveFileThatCannotBeWrittenIsSaidOnce)
{
    std::string line = Pattern(999) + "\r";
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += line;  // 200,000 bytes
    {
        FileSizeLimit limit(Limit);
        if (!limit.set) GTEST_SKIP() << "the file size limit cannot be set";
        Feed("#LOGON full\r");
        Feed(lines);
        Feed("#LOGOFF\r");
        ASSERT_TRUE(Run());
    }
    std::string path = DataPath("full_000.log");
    EXPECT_EQ(Count(console, "Cannot write file"), 2) << console.substr(0, 400);
    EXPECT_EQ(Count(console, "Cannot write file (" + TooLarge + "): " + path + "\r\n"), 1);
    EXPECT_EQ(Count(console, "Cannot write file (" + TooLarge + "): session.log\r\n"), 1);
    EXPECT_EQ(Count(console, Pattern(999)), 200);
    std::string saved = ReadFile(path);
    ASSERT_EQ(saved.size(), Limit);
    std::string expected;
    while (expected.size() < Limit) expected += Pattern(999) + "\r\n";
    EXPECT_EQ(saved, expected.substr(0, Limit));
    std::string log = Log();
    ASSERT_EQ(log.size(), Limit);
    EXPECT_EQ(log, ("#LOGON full\r" + lines).substr(0, Limit));
}

#endif
