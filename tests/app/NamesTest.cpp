// File names from the controller never lead out of the data folder: each
// hostile name gives one console line and no file, over every command that
// names a file.
#include <gtest/gtest.h>

#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/DiagConsole.h"
#include "app/AppSupport.h"

namespace {

struct HostileName {
    const char *label;
    std::string name;
    // Control bytes and spaces never reach a line command's argument.
    bool inLine = true;
    // "#CSVON" replaces the extension, which makes the name a good one.
    bool csvMends = false;
};

const HostileName HostileNames[] = {
    {"Parent", "../escape.log"},
    {"ParentAlone", ".."},
    {"ParentInside", "a..b"},
    {"Slash", "sub/x.log"},
    {"Backslash", "sub\\x.log"},
    {"AbsolutePosix", "/tmp/tavrel-escape.log"},
    {"AbsoluteWindows", "\\Windows\\x.log"},
    {"Drive", "C:x.log"},
    {"DriveRoot", "C:\\x.log"},
    {"Stream", "x.log:alt"},
    {"Control", std::string("x\x01y.log"), false},
    {"Nul", std::string("x\0y", 3), false},
    {"Wildcard", "x*.log"},
    {"Pipe", "x|y"},
    {"DeviceName", "NUL"},
    {"DeviceWithExtension", "com1.txt"},
    {"DeviceWithBlank", "CON .x", false},
    {"TrailingDot", "x.log.", true, true},
    {"TrailingSpace", "x.log ", false},
    {"LeadingSpace", " x.log", false},
    {"OverLong", std::string(121, 'n')},
};

class HostileNames_ : public AppTest, public ::testing::WithParamInterface<HostileName> {
protected:
    void ExpectRefused(const std::string &stream)
    {
        Feed(stream);
        std::string shown = TakeConsole();
        EXPECT_NE(shown.find("\r\nFile name from the controller refused ("), std::string::npos) << shown;
        // One line: the message carries no line break of its own.
        size_t at = shown.find("File name from the controller refused");
        if (at != std::string::npos) {
            size_t end = shown.find_first_of("\r\n", at);
            EXPECT_EQ(shown.find("File name", end == std::string::npos ? shown.size() : end),
                      std::string::npos);
        }
        EXPECT_EQ(SaveFileOpen, 0);
        // Nothing but the log: no save file anywhere, inside or outside.
        std::vector<std::string> all = AllFiles();
        for (const std::string &path : all)
            EXPECT_TRUE(path == "received.log" || path == "registry" || path.rfind("registry/", 0) == 0 ||
                        path == "Tavrel")
                << path;
    }
};


TEST_P(HostileNames_, RefusedByEscL)
{
    const std::string &name = GetParam().name;
    ExpectRefused(std::string("\x1bL") + static_cast<char>(name.size()) + name + "line\r");
}

std::vector<HostileName> NamesInALine(bool csv)
{
    std::vector<HostileName> names;
    for (const HostileName &name : HostileNames)
        if (name.inLine && !(csv && name.csvMends)) names.push_back(name);
    return names;
}

std::string Label(const ::testing::TestParamInfo<HostileName> &info) { return info.param.label; }

// Over ESC L every name; over "#LOGON" those that a line can carry.
INSTANTIATE_TEST_SUITE_P(Names, HostileNames_, ::testing::ValuesIn(HostileNames), Label);

class HostileLineNames : public HostileNames_ {};

TEST_P(HostileLineNames, RefusedByLogon) { ExpectRefused("#LOGON " + GetParam().name + "\rline\r"); }

INSTANTIATE_TEST_SUITE_P(Names, HostileLineNames, ::testing::ValuesIn(NamesInALine(false)), Label);

class HostileCsvNames : public HostileNames_ {};

TEST_P(HostileCsvNames, RefusedByCsvon) { ExpectRefused("#CSVON " + GetParam().name + "\rline\r"); }

INSTANTIATE_TEST_SUITE_P(Names, HostileCsvNames, ::testing::ValuesIn(NamesInALine(true)), Label);

TEST_F(AppTest, RefusedNameLeavesTheOpenSaveFileOpen)
{
    Feed("#LOGON keep\rone\r#LOGON ../x\rtwo\r#LOGOFF\r");
    EXPECT_EQ(ReadText(InData("keep_000.log")), "one\r\n#LOGON ../x\r\ntwo\r\n");
}

TEST_F(AppTest, OrdinaryNamesAreAllowed)
{
    for (const char *name : {"run1", "data.txt", "a.b.c", "Weights 2026", "\xc3\xa9t\xc3\xa9.csv", "COM10", "x-y_z"})
        EXPECT_TRUE(ControllerNameAllowed(StringConstant(name))) << name;
    EXPECT_EQ(TakeConsole(), "");
}

}  // namespace
