// The receive loop: byte classes, the log, the line commands and their save
// files, and the escape commands the loop handles itself.
#include <gtest/gtest.h>

#include <regex>

#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "app/AppSupport.h"

namespace {

using ReceiveLoopTest = AppTest;

// The byte after each ESC is dropped from the log, and so are the payloads read by the ESC G
// handler (up to its CR) and the ESC L handler (a length byte and that many name bytes). Each ESC
// itself is still logged: "\x1bG0.5,0.25,2\r" leaves only "\x1b".
TEST_F(ReceiveLoopTest, LogsEveryByteButTheLetterAfterEscAndHandlerPayloads)
{
    std::string stream = "abc\r\n\x1b[1mbold\x1b[0m\x1bT\x1bG0.5,0.25,2\r\x01\x19\x1a\xff\x1bx\x1bL";
    stream += std::string("\x05name1", 6);
    stream += "tail\r";
    Feed(stream);
    // The byte after each ESC ("[", "T", "G", "x", "L") is not logged.
    EXPECT_EQ(LogBytes(), "abc\r\n\x1b" "1mbold\x1b" "0m\x1b\x1b\x01\x19\x1a\xff\x1b\x1btail\r");
}

// A control byte other than CR, LF and 0x1A is shown on the console as "$" and two upper-case hex
// digits, and it never reaches the saved line.
TEST_F(ReceiveLoopTest, ShowsOtherControlBytesInHexAndKeepsThemOutOfTheLine)
{
    Feed("#LOGON t\r");
    TakeConsole();
    // The explicit length of 10 is needed because the bytes include a NUL.
    Feed(std::string("a\x00" "b\x19" "c\x1a" "d\x0b" "e\r", 10));
    std::string shown = TakeConsole();
    EXPECT_NE(shown.find(std::string("a$00b$19c\x1a" "d$0Be\r", 16)), std::string::npos) << shown;
    CloseSaveFile();
    // Of the control bytes, only 0x1A survives into the saved line, and the line's CR is saved as
    // CR LF.
    EXPECT_EQ(ReadText(InData("t_000.log")), "abc\x1a" "de\r\n");
}

// One stream fed to the loop, with every save file it should leave in the data folder.
struct LineCase {
    const char *name;
    std::string stream;
    // file name -> expected content
    std::vector<std::pair<std::string, std::string>> files;
};

class LineCommands : public AppTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineCommands, OpenCloseAndFillSaveFiles)
{
    Feed(GetParam().stream);
    CloseFilesQuietly();
    std::vector<std::string> expectedNames;
    for (const auto &file : GetParam().files) {
        expectedNames.push_back(file.first);
        EXPECT_EQ(ReadText(InData(file.first)), file.second) << file.first;
    }
    // The data folder must hold exactly the listed files in this order, so a test with an empty
    // list also proves that no file was created.
    std::vector<std::string> names = DataFiles();
    EXPECT_EQ(names, expectedNames);
}

// "#logon" works in lower case, and any word after the name is ignored. The command lines
// themselves are not saved, except a #LOGON given while a file is open: that line goes into the
// old file before the next number opens. #CSVON swaps the extension for .csv, and only the last
// dot splits off the extension. In the ESC L case, the explicit length carries the NUL byte, and
// the split before "esc.txt" keeps "e" out of the \x07 hex escape.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineCommands,
    ::testing::Values(
        LineCase{"LowerCaseWordAndNotTheLogoffLine",
                 "before\r#logon test\rone\r\ntwo\r#LOGOFF\rafter\r",
                 {{"test_000.log", "one\r\ntwo\r\n"}}},
        LineCase{"ThirdWordIgnored", "#LOGON run1 extra\rx\r#CSVOFF\r", {{"run1_000.log", "x\r\n"}}},
        LineCase{"DefaultName", "#LOGON\rx\r#LOGON\ry\r#LOGOFF\r",
                 {{"Tavrel_000.log", "x\r\n#LOGON\r\n"}, {"Tavrel_001.log", "y\r\n"}}},
        LineCase{"CsvReplacesTheExtension", "#CSVON data.txt\r1,2\r#CSVOFF\r#CSVON data\r3\r",
                 {{"data_000.csv", "1,2\r\n"}, {"data_001.csv", "3\r\n"}}},
        LineCase{"ExtensionKept", "#LOGON data.txt\rq\r", {{"data_000.txt", "q\r\n"}}},
        LineCase{"DotsInTheBaseStayBeforeTheNumber", "#LOGON data.v1.txt\r#LOGON data.v1.txt\r",
                 {{"data.v1_000.txt", "#LOGON data.v1.txt\r\n"}, {"data.v1_001.txt", ""}}},
        LineCase{"LogoffWithoutSaveFile", "#LOGOFF\rnot saved\r", {}},
        LineCase{"OtherHashWordsAreText", "#LOGON a\r#HELLO x\r", {{"a_000.log", "#HELLO x\r\n"}}},
        LineCase{"EscLOpensAndCloses",
                 std::string("\x1bL\x07" "esc.txt" "in\r\x1bL\x00" "out\r", 19),
                 {{"esc_000.txt", "in\r\n"}}}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

TEST_F(ReceiveLoopTest, LongLineIsShownWholeAndSavedCutAt1000)
{
    Feed("#LOGON long\r");
    std::string line(1500, 'z');
    Feed(line + "\r");
    CloseSaveFile();
    // The console keeps all 1500 bytes, but the save file keeps only the first 1000 plus CR LF.
    EXPECT_EQ(ReadText(InData("long_000.log")), std::string(1000, 'z') + "\r\n");
    EXPECT_NE(TakeConsole().find(line), std::string::npos);
}

TEST_F(ReceiveLoopTest, SaveFileMessagesAndCounterSkipsTakenNames)
{
    MakeDataFolder();
    WriteText(InData("run_000.log"), "old");
    WriteText(InData("run_002.log"), "old");
    // With 000 and 002 taken, the counter takes the lowest free number, 001, not the one after the
    // highest.
    Feed("#LOGON run\r#LOGOFF\r");
    std::string shown = TakeConsole();
    std::string path = "Tavrel" + Sep() + "run_001.log";
    EXPECT_NE(shown.find("\r\nOpen save file " + path + "\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\nClose save file " + path), std::string::npos);
    EXPECT_EQ(ReadText(InData("run_000.log")), "old");
}

TEST_F(ReceiveLoopTest, WhenAllNumbersAreTakenTheLastIsOverwritten)
{
    MakeDataFolder();
    char name[32];
    // This writes 999 files, full_000 through full_998, which the test treats as every number the
    // counter can give.
    for (int i = 0; i <= 998; ++i) {
        snprintf(name, sizeof name, "full_%03d.log", i);
        WriteText(InData(name), "old");
    }
    Feed("#LOGON full\rnew\r#LOGOFF\r");
    // With no number free, the last one, 998, is reopened and its old content replaced. Lower
    // numbers are left alone.
    EXPECT_EQ(ReadText(InData("full_998.log")), "new\r\n");
    EXPECT_EQ(ReadText(InData("full_997.log")), "old");
}

TEST_F(ReceiveLoopTest, SaveFileThatCannotBeCreatedIsReportedAndTheLoopGoesOn)
{
    // The data folder's name taken by a file: nothing can be created in it.
    WriteText("Tavrel", "in the way");
    Feed("#LOGON x\rnext\r");
    // A failed open leaves no save file marked open, and the failure is reported on the console.
    EXPECT_EQ(SaveFileOpen, 0);
    std::string shown = TakeConsole();
    EXPECT_NE(shown.find("\r\nNo save file: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("next"), std::string::npos);
}

TEST_F(ReceiveLoopTest, TimestampIsSecondsWithThreeDecimals)
{
    Feed("\x1bT\x1bt");
    std::string shown = TakeConsole();
    // Both ESC T and ESC t print CR LF, "!", the seconds with three decimals and "s". The integer
    // part has no leading zero and at most two digits.
    EXPECT_TRUE(std::regex_match(shown, std::regex("\r\n!(0|[1-9][0-9]?)\\.[0-9]{3}s\r\n!(0|[1-9][0-9]?)\\.[0-9]{3}s")))
        << shown;
}

TEST_F(ReceiveLoopTest, UnknownEscapesPassToTheTerminalOrDoNothing)
{
    // Each string split such as "\x1b" "a" keeps a hex-digit letter out of the escape. ESC a and
    // ESC H print nothing, while ESC [2J and ESC 1x reach the terminal unchanged.
    Feed("\x1b" "a\x1bH\x1b[2J\x1b" "1x");
    EXPECT_EQ(TakeConsole(), "\x1b[2J\x1b" "1x");
}

// The graph line for three values, as the characters of its 221 columns.
std::string Graph(int counter, int first, int second, int third)
{
    std::string line(221, ' ');
    // Every 20th line gets a grid mark at columns 10, 30, ..., 210, where (c + 10) % 20 == 0.
    bool grid = counter % 20 == 0;
    for (int c = 0; c < 221; ++c)
        if (grid && (c + 10) % 20 == 0) line[c] = '+';
    if (third >= 0) line[third] = 'x';
    if (second >= 0) line[second] = 'O';
    // Marks are placed from third to first, so where two coincide, "#" beats "O" and "O" beats
    // "x".
    if (first >= 0) line[first] = '#';
    // The axes at columns 10 and 210 overwrite any mark there. They are "+" on every 10th line and
    // "-" otherwise.
    line[10] = line[210] = counter % 10 == 0 ? '+' : '-';
    return line + "\r\n";
}

TEST_F(ReceiveLoopTest, GraphLinesPlaceTheirMarksAndCountTheirAxes)
{
    Feed("\x1bG0.5,0.25,2\r");
    // A value v lands at column 10 + 200 * v, clamped to 0..220: 0.5 -> 110, 0.25 -> 60, and 2 ->
    // 410, clamped to 220.
    EXPECT_EQ(TakeConsole(), Graph(1, 110, 60, 220));
    // NaN-free extremes: beyond the 16-bit range and negative.
    Feed("\x1bG1e9,-1e9,-0.03\r");
    // 1e9 clamps to 220, -1e9 clamps to 0, and -0.03 gives 10 - 6 = 4.
    EXPECT_EQ(TakeConsole(), Graph(2, 220, 0, 4));
    for (int i = 3; i < 20; ++i) Feed("\x1bG0,0,0\r");
    TakeConsole();
    Feed("\x1bG 1.0,0.1,0\r");
    EXPECT_EQ(TakeConsole(), Graph(20, 210, 30, 10));
    for (int i = 21; i <= 50; ++i) Feed("\x1bG0,0,0\r");
    TakeConsole();
    Feed("\x1bG0,0,0\r");
    // The line counter runs from 1 to 50 and then starts at 1 again. All three marks at column 10
    // are hidden by the "-" axis.
    EXPECT_EQ(TakeConsole(), Graph(1, 10, 10, 10));
}

TEST_F(ReceiveLoopTest, QuietLineWritesTheLogToDisk)
{
    // Static, because the lambda below must not capture to convert to the ReceiveSource function
    // pointer.
    static int calls;
    calls = 0;
    ReceiveSource = [](CommPortHandle, void *buffer, int32_t) -> int32_t {
        ++calls;
        if (calls == 1) {
            memcpy(buffer, "first", 5);
            return 5;
        }
        if (calls == 2) return 0;  // quiet
        memcpy(buffer, "x", 1);
        return 1;
    };
    // The first call takes the whole five-byte run, not just one byte.
    ReceiveOneByte();  // the run "first"
    EXPECT_EQ(ReceivePos, 5);
    EXPECT_EQ(ReadText("received.log"), "");  // still buffered
    // The log is written to disk on the read that returns nothing, before the next byte "x" is
    // taken.
    ReceiveOneByte();                         // the quiet read comes first
    EXPECT_EQ(ReadText("received.log"), "first");
}

}  // namespace
