// File names from the controller never lead out of the data folder. The
// controller's name is only the start of a save file's name (name_NNN.ext),
// so the name that would be created is checked: where that is refused, one
// console line says so and the lines are saved under the default name;
// where it is fine (padding, device names, dots), they are saved under it.
#include <gtest/gtest.h>

#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "app/AppSupport.h"

namespace {

struct HostileName {
    const char *label;
    std::string name;
    // The file the lines go to, over ESC L and "#LOGON", and over "#CSVON"
    // (which makes the extension "csv"); "" when the case does not apply.
    std::string savedAs;
    std::string csvAs;
    // Control bytes and spaces never reach a line command's argument.
    bool inLine = true;
};

const std::string N121(121, 'n');

const HostileName HostileNames[] = {
    {"Parent", "../escape.log", "Tavrel_000.log", "Tavrel_000.csv"},
    {"ParentAlone", "..", "._000.log", "._000.csv"},
    {"ParentInside", "a..b", "a._000.b", "a._000.csv"},
    {"Slash", "sub/x.log", "Tavrel_000.log", "Tavrel_000.csv"},
    {"Backslash", "sub\\x.log", "Tavrel_000.log", "Tavrel_000.csv"},
    {"AbsolutePosix", "/tmp/tavrel-escape.log", "Tavrel_000.log", "Tavrel_000.csv"},
    {"AbsoluteWindows", "\\Windows\\x.log", "Tavrel_000.log", "Tavrel_000.csv"},
    {"Drive", "C:x.log", "Tavrel_000.log", "Tavrel_000.csv"},
    {"DriveRoot", "C:\\x.log", "Tavrel_000.log", "Tavrel_000.csv"},
    {"Stream", "x.log:alt", "Tavrel_000.log", "Tavrel_000.csv"},
    {"Control", std::string("x\x01y.log"), "Tavrel_000.log", "", false},
    {"Nul", std::string("x\0y", 3), "Tavrel_000.log", "", false},
    {"Wildcard", "x*.log", "Tavrel_000.log", "Tavrel_000.csv"},
    {"Pipe", "x|y", "Tavrel_000.log", "Tavrel_000.csv"},
    {"DeviceName", "NUL", "NUL_000.log", "NUL_000.csv"},
    {"DeviceWithExtension", "com1.txt", "com1_000.txt", "com1_000.csv"},
    {"DeviceWithBlank", "CON .x", "CON _000.x", "", false},
    {"TrailingDot", "x.log.", "x.log_000.log", "x.log_000.csv"},
    {"TrailingSpace", "x.log ", "Tavrel_000.log", "", false},
    {"LeadingSpace", " x.log", "Tavrel_000.log", "", false},
    {"Padded", "LOG     ", "LOG     _000.log", "", false},
    {"OverLong", N121, N121 + "_000.log", N121 + "_000.csv"},
    {"FarTooLong", std::string(200, 'n'), "Tavrel_000.log", "Tavrel_000.csv"},
};

class HostileNames_ : public AppTest, public ::testing::WithParamInterface<HostileName> {
protected:
    // The stream names a file and sends one line: that line is in the
    // expected file, the only file there is besides the log.
    void ExpectSaved(const std::string &stream, const std::string &file)
    {
        Feed(stream);
        std::string shown = TakeConsole();
        bool fallback = file.rfind("Tavrel_", 0) == 0;
        size_t at = shown.find("\r\nFile name from the controller refused (");
        if (fallback) {
            EXPECT_NE(at, std::string::npos) << shown;
            // One line: the message carries no line break of its own.
            size_t end = shown.find_first_of("\r\n", at + 2);
            EXPECT_EQ(shown.find("File name", end == std::string::npos ? shown.size() : end), std::string::npos);
        } else {
            EXPECT_EQ(at, std::string::npos) << shown;
        }
        // The console says which file the lines go to.
        EXPECT_NE(shown.find("Open save file " + InData(file)), std::string::npos) << shown;
        EXPECT_EQ(SaveFileOpen, 1);
        Feed("#LOGOFF\r");
        EXPECT_EQ(ReadText(InData(file)), "line\r\n");
        std::vector<std::string> all = AllFiles();
        for (const std::string &path : all)
            EXPECT_TRUE(path == "received.log" || path == "registry" || path.rfind("registry/", 0) == 0 ||
                        path == "Tavrel" || path == InData(file) || path == "Tavrel/" + file)
                << path;
    }
};

TEST_P(HostileNames_, SavedByEscL)
{
    const std::string &name = GetParam().name;
    if (name.size() > 255) GTEST_SKIP();
    ExpectSaved(std::string("\x1bL") + static_cast<char>(name.size()) + name + "line\r", GetParam().savedAs);
}

std::vector<HostileName> NamesInALine(bool csv)
{
    std::vector<HostileName> names;
    for (const HostileName &name : HostileNames)
        if (name.inLine && !(csv && name.csvAs.empty())) names.push_back(name);
    return names;
}

std::string Label(const ::testing::TestParamInfo<HostileName> &info) { return info.param.label; }

// Over ESC L every name; over "#LOGON" those that a line can carry.
INSTANTIATE_TEST_SUITE_P(Names, HostileNames_, ::testing::ValuesIn(HostileNames), Label);

class HostileLineNames : public HostileNames_ {};

TEST_P(HostileLineNames, SavedByLogon) { ExpectSaved("#LOGON " + GetParam().name + "\rline\r", GetParam().savedAs); }

INSTANTIATE_TEST_SUITE_P(Names, HostileLineNames, ::testing::ValuesIn(NamesInALine(false)), Label);

class HostileCsvNames : public HostileNames_ {};

TEST_P(HostileCsvNames, SavedByCsvon) { ExpectSaved("#CSVON " + GetParam().name + "\rline\r", GetParam().csvAs); }

INSTANTIATE_TEST_SUITE_P(Names, HostileCsvNames, ::testing::ValuesIn(NamesInALine(true)), Label);

// A refused name does not lose the lines: the open save file is closed and
// the next lines go to the default one.
TEST_F(AppTest, RefusedNameSavesUnderTheDefaultName)
{
    Feed("#LOGON keep\rone\r#LOGON ../x\rtwo\r#LOGOFF\r");
    EXPECT_EQ(ReadText(InData("keep_000.log")), "one\r\n#LOGON ../x\r\n");
    EXPECT_EQ(ReadText(InData("Tavrel_000.log")), "two\r\n");
}

TEST_F(AppTest, OrdinaryNamesAreAllowed)
{
    for (const char *name : {"run1", "data.txt", "a.b.c", "Weights 2026", "\xc3\xa9t\xc3\xa9.csv", "COM10", "x-y_z",
                             "COM\xc2\xb9", "LPT\xb9\xb9"})
        EXPECT_TRUE(ControllerNameAllowed(StringConstant(name))) << name;
    EXPECT_EQ(TakeConsole(), "");
}

// Windows takes COM and LPT with the superscript digits one, two and three
// (bytes B9, B2, B3 of its ANSI code page) as device names too.
TEST_F(AppTest, DeviceNamesAreRefused)
{
    for (const char *name : {"CON", "prn.txt", "Aux", "COM1", "lpt9.log", "COM\xb9", "com\xb2.txt", "LPT\xb3",
                             "lpt\xb9", "COM\xb3 .x"})
        EXPECT_FALSE(ControllerNameAllowed(StringConstant(name))) << name;
}

}  // namespace
