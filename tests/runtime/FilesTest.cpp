/*
 * Exercises the runtime's buffered file handles: creating, opening for reading and opening for
 * append, both in the plain forms and in the string forms that return an error number. Each test
 * gets a fresh folder from the Files fixture, writes or reads real files there, and checks the
 * bytes on disk with std::filesystem and fstreams rather than through the handle. Handles are
 * passed by address, so the close calls can clear the caller's variable, and failures are checked
 * through the text captured from the console. On non-Windows systems, write failures are forced
 * with /dev/full and with a lowered file-size limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RuntimeTestSupport.h"

namespace fs = std::filesystem;

// Each test works in a folder of its own, removed afterwards.
class Files : public ::testing::Test {
protected:
    // Relative to the current working directory, so every file a test makes lands under it and
    // TearDown's remove_all takes it all away.
    fs::path folder;

    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test cases may run in parallel processes: each has its own folder.
        std::string name = std::string("runtime_files_") + info->test_suite_name() + "_" + info->name();
        // A parameterized suite is named like Runtime/FilesFailing, and the slash would otherwise
        // make a nested folder rather than one of its own.
        for (char &ch : name)
            if (ch == '/') ch = '_';
        folder = name;
        // Clears anything left from an earlier run that ended before TearDown, so each test starts
        // with an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string PathOf(const char *name) const { return (folder / name).string(); }

    void WriteFile(const std::string &path, const std::string &bytes) const
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    std::string ReadFile(const std::string &path) const
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty string, because the failed stream yields no
        // characters.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// i * 7 alone repeats every 256 bytes. Adding i / 256 shifts each block of 256 by one, so a lost
// or repeated block shows up. For example, i = 1 gives 7, and i = 256 gives (1792 + 1) mod 256 =
// 1.
static uint8_t PatternByte(int i) { return static_cast<uint8_t>(i * 7 + i / 256); }

// The buffer goes to disk only when it is full: the size on disk grows in
// steps of 32768 while the handle is open, and the rest follows at close.
TEST_F(Files, WritesOneBufferAtATimeAndThePendingBytesAtClose)
{
    std::string path = PathOf("out.bin");
    FileHandle *file = FileCreate(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->writable, 1);
    const int total = 3 * FileBufferSize + 5;
    for (int i = 0; i < total; ++i) {
        FileWriteByte(&file, PatternByte(i));
        // Only whole buffers are expected on disk. After 32769 bytes, (32769 / 32768) * 32768 =
        // 32768, and after 32767 bytes it is still 0.
        uintmax_t expected = static_cast<uintmax_t>((i + 1) / FileBufferSize) * FileBufferSize;
        // Sizes are checked only where they can change: at a full buffer, at the byte after it,
        // and at the last byte.
        if ((i + 1) % FileBufferSize == 0 || (i + 1) % FileBufferSize == 1 || i + 1 == total) {
            ASSERT_EQ(fs::file_size(path), expected) << "after byte " << i + 1;
        }
    }
    // Three full buffers have gone to disk, and the remaining 5 bytes wait in the buffer until the
    // close.
    EXPECT_EQ(file->count, 5);
    FileClose(&file);
    // FileClose writes the pending bytes and sets the variable whose address it was given to null.
    EXPECT_EQ(file, nullptr);
    std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) ASSERT_EQ(static_cast<uint8_t>(bytes[i]), PatternByte(i)) << i;
}

TEST_F(Files, FlushWritesPendingBytesOnce)
{
    std::string path = PathOf("flush.bin");
    FileHandle *file = FileCreate(path.c_str());
    ASSERT_NE(file, nullptr);
    for (char ch : std::string("hello")) FileWriteByte(&file, static_cast<uint8_t>(ch));
    // The five bytes are still in the buffer, so nothing has reached the disk yet.
    EXPECT_EQ(fs::file_size(path), 0u);
    FileFlush(&file);
    EXPECT_EQ(fs::file_size(path), 5u);
    // After the flush, the buffer starts empty again, so the close adds only "!" and does not
    // write "hello" a second time.
    FileWriteByte(&file, '!');
    FileClose(&file);
    EXPECT_EQ(ReadFile(path), "hello!");
}

TEST_F(Files, CreateTruncatesAndAppendAddsAtTheEnd)
{
    std::string path = PathOf("append.txt");
    // The old contents must disappear, which shows that FileCreate truncates an existing file.
    WriteFile(path, "old contents");
    FileHandle *file = FileCreate(path.c_str());
    ASSERT_NE(file, nullptr);
    FileWriteByte(&file, 'a');
    FileClose(&file);
    EXPECT_EQ(ReadFile(path), "a");

    file = FileOpenAppend(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->writable, 1);
    FileWriteByte(&file, 'b');
    FileClose(&file);
    EXPECT_EQ(ReadFile(path), "ab");

    // Append creates a missing file.
    std::string fresh = PathOf("fresh.txt");
    file = FileOpenAppend(fresh.c_str());
    ASSERT_NE(file, nullptr);
    FileWriteByte(&file, 'c');
    FileClose(&file);
    EXPECT_EQ(ReadFile(fresh), "c");
}

TEST_F(Files, ReadingAnEmptyFileGivesZeroAndAtEnd)
{
    std::string path = PathOf("empty.bin");
    WriteFile(path, "");
    FileHandle *file = FileOpen(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->writable, 0);
    // Reading past the end gives 0 rather than failing, and repeated reads keep giving 0.
    EXPECT_EQ(FileReadByte(&file), 0);
    EXPECT_TRUE(FileAtEnd(&file));
    EXPECT_EQ(FileReadByte(&file), 0);
    FileClose(&file);
}

TEST_F(Files, ReadingAThreeByteFileGivesItsBytesAndThenZeros)
{
    std::string path = PathOf("three.bin");
    WriteFile(path, "xyz");
    FileHandle *file = FileOpen(path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(FileAtEnd(&file));
    EXPECT_EQ(FileReadByte(&file), 'x');
    EXPECT_EQ(FileReadByte(&file), 'y');
    EXPECT_FALSE(FileAtEnd(&file));
    EXPECT_EQ(FileReadByte(&file), 'z');
    // The end is known as soon as the last byte has been handed out, without a further read that
    // finds nothing.
    EXPECT_TRUE(FileAtEnd(&file));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FileReadByte(&file), 0);
    EXPECT_TRUE(FileAtEnd(&file));
    FileClose(&file);
}

// Reads cross the buffer boundary without losing or repeating a byte.
TEST_F(Files, ReadsAcrossBufferRefills)
{
    // These sizes straddle the buffer edge: one byte short, exactly one buffer, one byte over, and
    // two refills with 3 bytes left over.
    const struct {
        int size;
    } sizes[] = {{FileBufferSize - 1}, {FileBufferSize}, {FileBufferSize + 1}, {2 * FileBufferSize + 3}};
    for (const auto &c : sizes) {
        SCOPED_TRACE(c.size);
        std::string bytes;
        for (int i = 0; i < c.size; ++i) bytes.push_back(static_cast<char>(PatternByte(i)));
        // Every size reuses the same path, and WriteFile truncates it, so no bytes from an earlier
        // size are left behind.
        std::string path = PathOf("big.bin");
        WriteFile(path, bytes);
        FileHandle *file = FileOpen(path.c_str());
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < c.size; ++i) {
            ASSERT_FALSE(FileAtEnd(&file)) << i;
            ASSERT_EQ(FileReadByte(&file), PatternByte(i)) << i;
        }
        EXPECT_TRUE(FileAtEnd(&file));
        EXPECT_EQ(FileReadByte(&file), 0);
        FileClose(&file);
    }
}

TEST_F(Files, CloseDeleteRemovesTheFile)
{
    std::string path = PathOf("gone.bin");
    FileHandle *file = FileCreate(path.c_str());
    ASSERT_NE(file, nullptr);
    FileWriteByte(&file, 1);
    // FileCloseDelete closes the handle, removes the file from disk and clears the variable.
    FileCloseDelete(&file);
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(Files, CloseOfNothingDoesNothing)
{
    // Both a null handle and a null address for it are accepted by the two close calls.
    FileHandle *file = nullptr;
    FileClose(&file);
    EXPECT_EQ(file, nullptr);
    FileCloseDelete(&file);
    FileClose(nullptr);
    FileCloseDelete(nullptr);
}

// The name only labels the test instance. The open member is one of the string forms, and text is
// the start of the console message that names the path.
struct OpenFailure {
    const char *name;
    int16_t (*open)(FileHandle **var, DynamicString path);
    const char *text;
};

class FilesFailing : public Files, public ::testing::WithParamInterface<OpenFailure> {};

// A missing folder: the console shows the failure with the path, the
// variable is cleared and the error number comes back.
TEST_P(FilesFailing, MissingFolderIsReportedOnTheConsole)
{
    const OpenFailure &c = GetParam();
    std::string path = PathOf("missing/file.txt");
    // The pointer is never dereferenced; it only lets the test see that the failing call sets the
    // variable to null.
    FileHandle *file = reinterpret_cast<FileHandle *>(&file);  // anything but null
    int16_t result;
    {
        // The capture ends at the closing brace, and its text stays in ConsoleCapture::text for
        // the checks that follow.
        ConsoleCapture capture;
        result = c.open(&file, StringConstant(path.c_str()));
    }
    EXPECT_EQ(result, ENOENT);
    EXPECT_EQ(file, nullptr);
    const std::string &shown = ConsoleCapture::text;
    ASSERT_FALSE(shown.empty());
    // The message begins with a carriage return and is followed by another one after the path.
    EXPECT_EQ(shown.front(), '\r');
    size_t at = shown.find(std::string(c.text) + path);
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_NE(shown.find('\r', at), std::string::npos);
}

// The lambda uses each case's name as the instance name, giving names such as
// Runtime/FilesFailing.MissingFolderIsReportedOnTheConsole/Create.
INSTANTIATE_TEST_SUITE_P(
    Runtime, FilesFailing,
    ::testing::Values(OpenFailure{"Create", FileCreateString, "Cannot create file: "},
                      OpenFailure{"Open", FileOpenString, "Cannot open file: "},
                      OpenFailure{"Append", FileOpenAppendString, "Cannot open file for append: "}),
    [](const ::testing::TestParamInfo<OpenFailure> &info) { return std::string(info.param.name); });

TEST_F(Files, StringFormsReturnZeroAndTheHandle)
{
    std::string path = PathOf("named.txt");
    FileHandle *file = nullptr;
    ASSERT_EQ(FileCreateString(&file, StringConstant(path.c_str())), 0);
    ASSERT_NE(file, nullptr);
    // The handle keeps its own copy of the path in its path field.
    EXPECT_STREQ(file->path, path.c_str());
    FileWriteByte(&file, 'q');
    FileClose(&file);

    ASSERT_EQ(FileOpenString(&file, StringConstant(path.c_str())), 0);
    EXPECT_EQ(FileReadByte(&file), 'q');
    FileClose(&file);

    ASSERT_EQ(FileOpenAppendString(&file, StringConstant(path.c_str())), 0);
    FileWriteByte(&file, 'r');
    FileClose(&file);
    EXPECT_EQ(ReadFile(path), "qr");
}

// "./" repeated leads to the same folder, so a long path can still name a
// real file: 1023 characters fit the handle, 1024 are refused.
static std::string PathOfLength(const std::string &name, size_t length)
{
    // Each "./" adds 2 characters, so an odd shortfall starts with ".//" (3 characters). For
    // example, a 20-character name and length 25 leave 5: ".//" makes 3, and one "./" makes 5. The
    // result is exact only when the shortfall is even or at least 3.
    std::string path = (length - name.size()) % 2 ? ".//" : "";
    while (path.size() + name.size() < length) path += "./";
    return path + name;
}

TEST_F(Files, PathsOfTheFieldSizeAreRefused)
{
    std::string name = PathOf("long.txt");
    // FilePathSize - 1 is the longest path that still fits the handle's path field with its
    // terminator.
    std::string fits = PathOfLength(name, FilePathSize - 1);
    ASSERT_EQ(fits.size(), static_cast<size_t>(FilePathSize - 1));
    FileHandle *file = FileCreate(fits.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->path, fits.c_str());
    FileClose(&file);
    // Removed by its short name: not every system deletes by a long one.
    ASSERT_TRUE(fs::remove(name));

    std::string tooLong = PathOfLength(name, FilePathSize);
    ASSERT_EQ(tooLong.size(), static_cast<size_t>(FilePathSize));
    std::string longer = PathOfLength(name, 5000);
    // A path exactly at the field size and one far past it must fail in the same way.
    for (const std::string *path : {&tooLong, &longer}) {
        SCOPED_TRACE(path->size());
        ConsoleCapture capture;
        EXPECT_EQ(FileCreate(path->c_str()), nullptr);
        EXPECT_EQ(FileOpenAppend(path->c_str()), nullptr);
        EXPECT_EQ(FileOpen(path->c_str()), nullptr);
        // The variable is made non-null again, so the test can see that the string form clears it.
        file = reinterpret_cast<FileHandle *>(&file);
        EXPECT_EQ(FileCreateString(&file, StringConstant(path->c_str())), ENAMETOOLONG);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(FileOpenString(&file, StringConstant(path->c_str())), ENAMETOOLONG);
        EXPECT_EQ(FileOpenAppendString(&file, StringConstant(path->c_str())), ENAMETOOLONG);
        // The capture spans all six calls, and only the create message is looked for in the
        // combined text.
        EXPECT_THAT(ConsoleCapture::text, ::testing::HasSubstr("Cannot create file: "));
        // A refused path creates nothing, not even under the short name that the long path leads
        // to.
        EXPECT_FALSE(fs::exists(name));
    }
}

// Write failures: a file on a full device, and a file that may grow only so
// far (the process's file-size limit). Both exist on Linux only; elsewhere
// the cases are skipped.
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>

static int CountOf(const std::string &text, const std::string &part)
{
    int count = 0;
    // The search resumes one character past each match, so overlapping matches are counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Every buffer fails; the failure is said once, with its reason and the
// path, and comes back from FileError and FileClose.
TEST_F(Files, WriteFailureIsReportedOnceAndReturnedByClose)
{
    FileHandle *file = nullptr;
    int16_t result;
    {
        ConsoleCapture capture;
        // Creating /dev/full succeeds, but every write to it fails with ENOSPC. Where it is
        // missing, the test is skipped, and the capture's destructor still runs.
        if (FileCreateString(&file, StringConstant("/dev/full")) != 0) GTEST_SKIP() << "no /dev/full here";
        for (int i = 0; i < 3 * FileBufferSize + 5; ++i) FileWriteByte(&file, PatternByte(i));
        // FileError reports the error recorded by the failed buffer writes while the handle is
        // still open.
        EXPECT_EQ(FileError(&file), ENOSPC);
        result = FileClose(&file);
    }
    EXPECT_EQ(result, ENOSPC);
    EXPECT_EQ(file, nullptr);
    const std::string &shown = ConsoleCapture::text;
    EXPECT_EQ(CountOf(shown, "Cannot write file"), 1) << shown;
    EXPECT_NE(shown.find(std::string("Cannot write file (") + std::strerror(ENOSPC) + "): /dev/full"),
              std::string::npos)
        << shown;
}

TEST_F(Files, FailureAtCloseIsReturned)
{
    FileHandle *file = nullptr;
    ConsoleCapture capture;
    if (FileCreateString(&file, StringConstant("/dev/full")) != 0) GTEST_SKIP() << "no /dev/full here";
    FileWriteByte(&file, 'x');
    // A single byte never fills the buffer, so the failure appears only when the close writes it.
    EXPECT_EQ(FileError(&file), 0);  // still in the buffer
    EXPECT_EQ(FileClose(&file), ENOSPC);
    EXPECT_EQ(CountOf(ConsoleCapture::text, "Cannot write file"), 1) << ConsoleCapture::text;
}

// A file that stops growing part-way through a buffer keeps exactly the
// bytes before the failure: later buffers are not written after a gap.
TEST_F(Files, FileThatStopsGrowingKeepsAPrefix)
{
    // 32768 + 7232 = 40000 bytes. The first buffer fits, and the second is cut off part-way
    // through.
    const rlim_t limit = FileBufferSize + 7232;
    std::string path = PathOf("limited.bin");
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // The soft limit cannot be raised above the hard limit, so a hard limit below 40000 would make
    // setrlimit fail.
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < limit) GTEST_SKIP() << "file size limit too low";
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    FileHandle *file = FileCreate(path.c_str());
    int16_t error = 0;
    {
        ConsoleCapture capture;
        if (file) {
            for (int i = 0; i < 4 * FileBufferSize; ++i) FileWriteByte(&file, PatternByte(i));
            error = FileClose(&file);
        }
    }
    // The limit and the handler are restored before any ASSERT can return early, so later tests
    // run without the lowered limit.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_NE(error, 0);
    EXPECT_EQ(error, EFBIG);
    std::string bytes = ReadFile(path);
    // Exactly the first 40000 bytes remain. The third and fourth buffers are not written after the
    // cut.
    ASSERT_EQ(bytes.size(), limit);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (static_cast<uint8_t>(bytes[i]) != PatternByte(static_cast<int>(i))) FAIL() << "byte " << i;
    EXPECT_EQ(CountOf(ConsoleCapture::text, "Cannot write file"), 1) << ConsoleCapture::text;
}
#endif
