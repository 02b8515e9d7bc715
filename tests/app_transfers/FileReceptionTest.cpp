// ESC C and ESC F: files from the controller in the data folder, their
// names checked, their payloads read to the end whatever becomes of them.
#include <filesystem>

#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Transfers.h"
#include "TransferSupport.h"
#include "ZemriSub/OS.h"

namespace fs = std::filesystem;

namespace {

const std::string Esc = "\x1b";

std::string Csv(const std::string &name, const std::string &text, char letter = 'C')
{
    return Esc + letter + name + "\r" + text + Esc;
}

// ESC F with the name and the data in blocks of at most `block` bytes.
std::string Binary(const std::string &name, const std::string &data, size_t block = 255, char letter = 'F')
{
    std::string out = Esc + letter + static_cast<char>(name.size()) + name;
    for (size_t at = 0; at < data.size(); at += block) {
        size_t n = std::min(block, data.size() - at);
        out += static_cast<char>(n);
        out.append(data, at, n);
    }
    return out + '\0';
}

std::string Received(const std::string &shown) { return "\r\n>>> Receiving: " + shown; }

}  // namespace

TEST_F(Transfers, CsvFileSaved)
{
    struct Case {
        const char *what;
        std::string stream;
        std::string file;     // in the data folder
        std::string content;  // as saved
        int count;
    };
    const Case cases[] = {
        {"CR becomes CR LF", Csv("log", "1;2\r3;4\r"), "log_000.csv", "1;2\r\n3;4\r\n", 8},
        {"lower-case c", Csv("low", "a,b", 'c'), "low_000.csv", "a,b", 3},
        {"CR LF in the text", Csv("crlf", "x\r\ny\r\n"), "crlf_000.csv", "x\r\n\ny\r\n\n", 6},
        {"empty text", Csv("empty", ""), "empty_000.csv", "", 0},
        {"a dot in the name", Csv("a.b", "t"), "a_000.csv", "t", 1},
        {"bytes of every value", Csv("all", std::string("\0\x01\x7f\x80\xff", 5)), "all_000.csv", std::string("\0\x01\x7f\x80\xff", 5), 5},
    };
    for (const Case &c : cases) {
        console.clear();
        Feed(c.stream + "Z\r");
        ASSERT_TRUE(Run()) << c.what;
        std::string path = DataPath(c.file);
        EXPECT_EQ(console, Received(path) + "\r\n>>> Saving: " + path + "(" + std::to_string(c.count) + ")" +
                               "\r\n - complete" + "Z\r")
            << c.what;
        EXPECT_EQ(ReadFile(path), c.content) << c.what;
    }
    // None of the transfers' bytes went to the log: ESC and "Z" CR each.
    std::string log;
    for (size_t i = 0; i < std::size(cases); ++i) log += "\x1bZ\r";
    EXPECT_EQ(Log(), log);
}

// The next free number after the ones present. A name with a dot loses
// its extension, as with "#CSVON", so each reception gets a new file.
TEST_F(Transfers, CsvFileNameSearch)
{
    fs::create_directory("Tavrel");
    WriteFile(DataPath("log_000.csv"), "zero");
    WriteFile(DataPath("log_001.csv"), "one");
    WriteFile(DataPath("a.csv"), "old");
    Feed(Csv("log", "new") + Csv("a.b", "first") + Csv("a.b", "second") + Csv("a.x.y", "third"));
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(DataPath("log_002.csv")), "new");
    EXPECT_EQ(ReadFile(DataPath("log_000.csv")), "zero");
    EXPECT_EQ(ReadFile(DataPath("a.csv")), "old");
    EXPECT_EQ(ReadFile(DataPath("a_000.csv")), "first");
    EXPECT_EQ(ReadFile(DataPath("a_001.csv")), "second");
    EXPECT_EQ(ReadFile(DataPath("a.x_000.csv")), "third");
}

// A name of 121 bytes ends the reception at once, silently: the rest
// reaches the receive loop. 120 bytes are taken.
TEST_F(Transfers, CsvNameLimit)
{
    Feed(Esc + "C" + std::string(120, 'n') + "\rkept" + Esc);
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(DataPath(std::string(120, 'n') + "_000.csv")), "kept");
    console.clear();
    Feed(Esc + "C" + std::string(120, 'm') + "XYZ\r");
    ASSERT_TRUE(Run());
    EXPECT_EQ(console, "YZ\r");
    EXPECT_EQ(DataFiles().size(), 1u);
}

// The text is kept up to 1,000,001 bytes; the next byte is dropped and
// the rest, ESC included, reaches the receive loop.
TEST_F(Transfers, CsvTextLimit)
{
    std::string text(FileDataSize, 'a');
    Feed(Csv("big", text + "bc") + "Z");
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(DataPath("big_000.csv")), text);
    EXPECT_NE(console.find("(1000001)"), std::string::npos);
    // "c" and ESC reached the loop (ESC Z does nothing).
    EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), "c");
    EXPECT_EQ(Log(), "\x1b" "c\x1b");
}

// A file that cannot be created is reported and the program goes on.
TEST_F(Transfers, CsvFileThatCannotBeCreated)
{
    WriteFile("Tavrel", "a file where the folder should be");
    Feed(Csv("log", "1;2\r") + "Z");
    ASSERT_TRUE(Run());
    EXPECT_NE(console.find("Cannot create file: " + DataPath("log_000.csv")), std::string::npos) << console;
    EXPECT_NE(console.find(" - save failed: "), std::string::npos) << console;
    EXPECT_EQ(console.find(" - complete"), std::string::npos);
    EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), "Z");
}

TEST_F(Transfers, BinaryFileSaved)
{
    Feed(Esc + "F" + "\x05" "b.bin" "\x03" "abc" "\x02" "de" + std::string(1, '\0') + "Z");
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(DataPath("b.bin")), "abcde");
    EXPECT_EQ(console, Received("b.bin") + "\r\n>>> Saving: b.bin\r\n - complete" + "Z");
    EXPECT_EQ(Log(), "\x1bZ");

    // Lower case, every byte value, an existing file replaced, an empty file.
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    Feed(Binary("b.bin", all + all, 7, 'f') + Binary("empty", ""));
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(DataPath("b.bin")), all + all);
    EXPECT_EQ(ReadFile(DataPath("empty")), "");
}

// Beyond the first buffer the file grows up to the limit; one byte more is
// refused with a message, the blocks still read to their end.
TEST_F(Transfers, BinaryFileSizes)
{
    std::string data(BinaryFileLimit, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
    Feed(Binary("limit.bin", data));
    ASSERT_TRUE(Run());
    std::string saved = ReadFile(DataPath("limit.bin"));
    EXPECT_EQ(saved.size(), data.size());
    EXPECT_TRUE(saved == data);

    console.clear();
    Feed(Binary("over.bin", data + "!") + "Z");
    ASSERT_TRUE(Run());
    EXPECT_EQ(console, Received("over.bin") + "\r\n - file too big, not saved (more than 16777216 bytes)" + "Z");
    EXPECT_FALSE(fs::exists(DataPath("over.bin")));
    EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), "Z");
}

// A file that cannot be written is reported as such, with the reason.
TEST_F(Transfers, BinaryFileThatCannotBeWritten)
{
    fs::create_directories(fs::path("Tavrel") / "sub");
    Feed(Binary("sub", "abc") + "Z");
    ASSERT_TRUE(Run());
    EXPECT_NE(console.find(">>> Saving: sub\r\n - save failed: "), std::string::npos) << console;
    EXPECT_EQ(console.find(" - complete"), std::string::npos);
    EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), "Z");
}

// Names that would leave the data folder, or that no file system takes,
// are refused in one line; the payload is read all the same and the byte
// after it is the loop's again.
// ESC F takes the controller's name as the file name: a hostile one is
// refused with one line and the blocks are read and dropped.
TEST_F(Transfers, HostileNamesRefused)
{
    const std::string names[] = {
        "",          "..",       "../up",        "..\\up",   "/tmp/abs",      "\\abs",  "C:drive",
        "sub/file",  "a\\b",     "con",          "NUL.txt",  "COM1",          "lpt9.x", "name.",
        " lead",     "trail ",   "ctl\x01" "x",  "q\"uote",  "star*",         "pipe|",  "a:stream",
        "...",       "x/../../y", "COM\xb9",    "lpt\xb2.txt",
    };
    int turn = 0;
    for (const std::string &name : names) {
        console.clear();
        std::string marker = "M" + std::to_string(turn++);
        Feed(Binary(name, "secret data"));
        Feed(marker);
        ASSERT_TRUE(Run()) << name;
        EXPECT_EQ(console.find("\r\nFile name from the controller refused ("), 0u) << "ESC F " << name << ": " << console;
        EXPECT_EQ(console.find("\r\n", 2), std::string::npos) << name << ": one line only";
        EXPECT_EQ(console.find(">>> Receiving"), std::string::npos) << name;
        EXPECT_EQ(console.substr(console.size() - marker.size()), marker) << name;
        EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), marker) << name;
        LineLength = 0;
    }
    EXPECT_TRUE(DataFiles().empty());
    EXPECT_TRUE(FilesOutsideDataFolder(home).empty());
}

// ESC C: the controller's name is only the start of name_NNN.csv. The name
// that would be created is checked; where it is refused the text is saved
// under the default name (one line says why, the next which file), never
// outside the data folder and never lost.
TEST_F(Transfers, CsvNamesCheckedAsBuilt)
{
    struct Case {
        std::string name;
        std::string file;  // in the data folder
        bool refused;
    };
    const Case cases[] = {
        {"", "Tavrel_000.csv", false},
        {"LOG     ", "LOG     _000.csv", false},
        {"con", "con_000.csv", false},
        {"NUL.txt", "NUL_000.csv", false},
        {"COM\xb9", "COM\xb9_000.csv", false},
        {"name.", "name_000.csv", false},
        {"..", "._000.csv", false},
        {"...", "Tavrel_000.csv", true},
        {"trail ", "trail _000.csv", false},
        {" lead", "Tavrel_000.csv", true},
        {"../up", "Tavrel_000.csv", true},
        {"..\\up", "Tavrel_000.csv", true},
        {"/tmp/abs", "Tavrel_000.csv", true},
        {"C:drive", "Tavrel_000.csv", true},
        {"sub/file", "Tavrel_000.csv", true},
        {"x/../../y", "Tavrel_000.csv", true},
        {"ctl\x01x", "Tavrel_000.csv", true},
        {"q\"uote", "Tavrel_000.csv", true},
        {"pipe|", "Tavrel_000.csv", true},
        {"a:stream", "Tavrel_000.csv", true},
    };
    for (const Case &c : cases) {
        console.clear();
        fs::remove_all("Tavrel");
        Feed(Csv(c.name, "secret\rdata") + "M");
        ASSERT_TRUE(Run()) << c.name;
        std::string path = DataPath(c.file);
        size_t refusal = console.find("\r\nFile name from the controller refused (");
        if (c.refused) EXPECT_EQ(refusal, 0u) << c.name << ": " << console;
        else EXPECT_EQ(refusal, std::string::npos) << c.name << ": " << console;
        EXPECT_NE(console.find(Received(path) + "\r\n>>> Saving: " + path + "(11)\r\n - complete"), std::string::npos)
            << c.name << ": " << console;
        EXPECT_EQ(ReadFile(path), "secret\r\ndata") << c.name;
        EXPECT_EQ(DataFiles().size(), 1u) << c.name;
        EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), "M") << c.name;
        LineLength = 0;
    }
    EXPECT_TRUE(FilesOutsideDataFolder(home).empty());
}

// The log file and an open save file are never written over by a transfer.
TEST_F(Transfers, OpenFilesNotWrittenOver)
{
    fs::create_directory("Tavrel");
    CloseFilesQuietly();
    StringAssignText(&LogFileName, "Tavrel/COM3 2026-12-12 000.log");
    if (OsPathSeparator != '/') StringAssignText(&LogFileName, "Tavrel\\COM3 2026-12-12 000.log");
    ASSERT_EQ(FileCreateString(&LogFile, LogFileName), 0);
    // The save file takes the last number, the one ESC C falls back on.
    for (int n = 0; n < 998; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "keep_%03d.csv", n);
        WriteFile(DataPath(name), "other");
    }
    Feed("#CSVON keep\r");
    ASSERT_TRUE(Run());
    ASSERT_TRUE(SaveFileOpen);
    ASSERT_EQ(Bytes(SaveFileName), DataPath("keep_998.csv"));
    console.clear();
    Feed(Binary("com3 2026-12-12 000.LOG", "overwrite") + Binary("KEEP_998.csv", "overwrite") +
         Csv("keep", "overwrite") + "Z");
    ASSERT_TRUE(Run());
    EXPECT_EQ(console.find(">>> Saving"), std::string::npos) << console;
    EXPECT_NE(console.find("refused (the log file)"), std::string::npos) << console;
    EXPECT_NE(console.find("refused (the open save file)"), std::string::npos) << console;
    FileFlush(&SaveFile);
    EXPECT_EQ(ReadFile(DataPath("keep_998.csv")), "");
    EXPECT_EQ(ReadFile(DataPath("keep_997.csv")), "other");
    FileFlush(&LogFile);
    EXPECT_EQ(ReadFile(DataPath("COM3 2026-12-12 000.log")), "#CSVON keep\r\x1b\x1b\x1bZ");
}

// The log reached by another name (a link on Linux; on Windows its 8.3
// short name) is the same file: the transfer is refused all the same.
TEST_F(Transfers, OpenFilesKnownByIdentity)
{
    fs::create_directory("Tavrel");
    WriteFile(DataPath("other.txt"), "x");
    std::error_code error;
    fs::create_hard_link(home / "session.log", DataPath("alias.bin"), error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    Feed("logged\r");
    ASSERT_TRUE(Run());
    console.clear();
    Feed(Binary("alias.bin", "overwrite") + Csv("../session", "x") + "Z");
    ASSERT_TRUE(Run());
    EXPECT_NE(console.find("File from the controller refused (the log file): " + DataPath("alias.bin")),
              std::string::npos)
        << console;
    EXPECT_EQ(Log(), "logged\r\x1b\x1bZ");
}

// A file that another program holds open for writing (another running
// copy's log, say) is left alone: its holder keeps it, and the transfer
// says why it failed.
TEST_F(Transfers, FileHeldByAnotherWriterIsLeftAlone)
{
    fs::create_directory("Tavrel");
    FileHandle *other = nullptr;
    ASSERT_EQ(FileCreateString(&other, StringConstant(DataPath("COM4 live.log").c_str())), 0);
    for (char ch : std::string("live log")) FileWriteByte(&other, static_cast<uint8_t>(ch));
    FileFlush(&other);
    Feed(Binary("COM4 live.log", "overwrite") + "Z");
    ASSERT_TRUE(Run());
    EXPECT_NE(console.find("\r\n - save failed: "), std::string::npos) << console;
    EXPECT_EQ(console.find(" - complete"), std::string::npos) << console;
    EXPECT_EQ(ReadFile(DataPath("COM4 live.log")), "live log");
    FileWriteByte(&other, '!');
    EXPECT_EQ(FileClose(&other), 0);
    EXPECT_EQ(ReadFile(DataPath("COM4 live.log")), "live log!");
}

#ifdef _WIN32
#include <windows.h>

// Windows: the log named by its 8.3 short name is the log all the same.
TEST_F(Transfers, LogKnownByItsShortName)
{
    fs::create_directory("Tavrel");
    CloseFilesQuietly();
    StringAssignText(&LogFileName, "Tavrel\\COM3 2026-12-12 000.log");
    ASSERT_EQ(FileCreateString(&LogFile, LogFileName), 0);
    char shortPath[MAX_PATH] = {};
    DWORD length = GetShortPathNameA(StringText(LogFileName), shortPath, MAX_PATH);
    std::string shortName = std::string(shortPath, length);
    shortName = shortName.substr(shortName.find_last_of("\\/") + 1);
    if (length == 0 || shortName == "COM3 2026-12-12 000.log") GTEST_SKIP() << "no short names here";
    Feed("kept\r" + Binary(shortName, "overwrite") + "Z");
    ASSERT_TRUE(Run());
    EXPECT_NE(console.find("refused (the log file)"), std::string::npos) << shortName << ": " << console;
    FileFlush(&LogFile);
    EXPECT_EQ(ReadFile(DataPath("COM3 2026-12-12 000.log")), "kept\r\x1bZ");
}
#endif
