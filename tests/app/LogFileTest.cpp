// The log file of a run and the monthly clean-up of this port's old log
// files, driven with given dates.
#include <gtest/gtest.h>

#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/LogFile.h"
#include "app/AppSupport.h"

namespace {

using LogCleanUp = AppTest;

// The year is stored as its offset from 2000 (2024 becomes 24), with the time fixed at noon.
DateTimeRecord Date(int year, int month, int day) { return DateTimeRecord{static_cast<int8_t>(year - 2000), static_cast<int8_t>(month), static_cast<int8_t>(day), 12, 0, 0}; }

// Creates the data folder and a one-byte file for each name inside it.
void Make(const std::vector<std::string> &names)
{
    MakeDataFolder();
    for (const std::string &name : names) WriteText("Tavrel" + Sep() + name, "x");
}

TEST_F(LogCleanUp, DateText)
{
    DateTimeRecord day = Date(2024, 5, 3);
    EXPECT_EQ(TakeText(DateText(&day)), "2024-05-03");
}

struct CleanCase {
    const char *label;
    DateTimeRecord now;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

class CleanUp : public AppTest, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(CleanUp, KeepsThisAndLastMonthOfThisPort)
{
    const CleanCase &c = GetParam();
    Make(c.before);
    CleanUpOldLogs(&c.now, StringConstant("COM3"));
    EXPECT_EQ(DataFiles(), c.after);
    std::string shown = TakeConsole();
    // The console must show one "Deleting old log file:" line for each file that disappeared.
    size_t deleted = c.before.size() - c.after.size();
    size_t lines = 0;
    // Stepping one past each hit counts every occurrence without finding the same one twice.
    for (size_t at = 0; (at = shown.find("\r\nDeleting old log file: Tavrel", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, deleted) << shown;
}

// On 2024-03-22, COM3's December and January files go while its February and March files stay.
// COM4 and COM33 files stay, so COM33 is not taken as a COM3 file.
const std::vector<std::string> March22Files = {
    "COM3 2023-12-30 000.log", "COM3 2024-01-05 000.log", "COM3 2024-02-10 000.log",
    "COM3 2024-03-01 000.log", "COM4 2024-01-05 000.log", "COM33 2024-01-05 000.log"};

// Each expected list is in byte order, as DataFiles returns it, so COM33 comes before COM4. The
// case label names the test instance.
INSTANTIATE_TEST_SUITE_P(
    Dates, CleanUp,
    ::testing::Values(
        CleanCase{"March22", Date(2024, 3, 22), March22Files,
                  {"COM3 2024-02-10 000.log", "COM3 2024-03-01 000.log", "COM33 2024-01-05 000.log",
                   "COM4 2024-01-05 000.log"}},
        CleanCase{"March21NothingDeleted", Date(2024, 3, 21), March22Files,
                  {"COM3 2023-12-30 000.log", "COM3 2024-01-05 000.log", "COM3 2024-02-10 000.log",
                   "COM3 2024-03-01 000.log", "COM33 2024-01-05 000.log", "COM4 2024-01-05 000.log"}},
        CleanCase{"January25KeepsLastYear", Date(2024, 1, 25), {"COM3 2023-06-01 000.log", "COM3 2024-01-02 000.log"},
                  {"COM3 2023-06-01 000.log", "COM3 2024-01-02 000.log"}},
        CleanCase{"February25DeletesLastYear", Date(2024, 2, 25),
                  {"COM3 2023-12-01 000.log", "COM3 2024-01-02 000.log", "COM3 2024-02-02 001.log"},
                  {"COM3 2024-01-02 000.log", "COM3 2024-02-02 001.log"}},
        // A file dated after today (a clock set back) is also old.
        CleanCase{"LaterMonthGoes", Date(2024, 5, 23), {"COM3 2024-07-01 000.log", "COM3 2024-04-30 000.log"},
                  {"COM3 2024-04-30 000.log"}},
        // Capture files recorded beside the logs go with them.
        CleanCase{"CaptureFilesAsLogs", Date(2024, 3, 22),
                  {"COM3 2024-01-05 000.log", "COM3 2024-01-05 000.pcapng", "COM3 2024-02-10 000.pcapng",
                   "COM3 2024-03-01 000.PCAPNG", "COM4 2024-01-05 000.pcapng", "COM3 2024-01-05 000.pcapng.txt"},
                  {"COM3 2024-01-05 000.pcapng.txt", "COM3 2024-02-10 000.pcapng", "COM3 2024-03-01 000.PCAPNG",
                   "COM4 2024-01-05 000.pcapng"}},
        CleanCase{"OtherFilesStay", Date(2024, 5, 23), {"COM3 2024-01-01 000.txt", "Tavrel_000.log", "COM3 notes.log"},
                  {"COM3 2024-01-01 000.txt", "COM3 notes.log", "Tavrel_000.log"}}),
    [](const ::testing::TestParamInfo<CleanCase> &info) { return std::string(info.param.label); });

// A directory named like an old log file is left in place.
TEST_F(LogCleanUp, DirectoriesAreSkipped)
{
    MakeDataFolder();
    MakeDir(StringConstant("Tavrel/COM3 2020-01-01 000.log"));
    DateTimeRecord now = Date(2024, 5, 23);
    CleanUpOldLogs(&now, StringConstant("COM3"));
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"COM3 2020-01-01 000.log"});
}

// With 000 and 001 taken, the next free number is 002.
TEST_F(LogCleanUp, NumberedNameSearch)
{
    Make({"COM3 2024-05-10 000.log", "COM3 2024-05-10 001.log"});
    DynamicString name = NumberedFileName(StringConstant("Tavrel/COM3 2024-05-10 "), StringConstant(".log"));
    EXPECT_EQ(TakeText(name), "Tavrel/COM3 2024-05-10 002.log");
}

}  // namespace
