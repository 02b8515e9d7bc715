// The command line: port forms, options with their values in the same or
// the next argument, the three prefixes, and the arguments that end the
// program with the help text and "Incorrect arguments".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/Prompts.h"
#include "Tools/Tavrel/Recording.h"
#include "Tools/Tavrel/Settings.h"
#include "Tools/Tavrel/Tavrel.h"
#include "ZemriSub/ZemriSubPC.h"
#include "platform/Platform.h"
#include "terminal/AppMain.h"
#include "terminal/Console.h"
#include "terminal/Term.h"

namespace {

// The values the setting globals must hold after one parse.
struct Settings {
    int port;
    int baud;
    int stopBits;
    int parity;
    const char *title;
    uint32_t text;
    uint32_t back;
};

// Puts every setting the cases check back to one start state, so that no case depends on the one
// before it.
void ResetSettings()
{
    PortNumber = 0;
    BaudRateGiven = 0;
    StopBits = 2;
    Parity = 0;
    StringRelease(&Title);
    TextColour = 0xFFFFFFFF;
    BackgroundColour = 0;
    RecordSession = 0;
}

// The statics keep the strings and the pointer array alive after Parse returns, because their
// pointers are handed to SetProgramArguments. The program name is prepended as argument zero and
// the array ends with a null pointer, as main's does.
void Parse(std::vector<std::string> args)
{
    static std::vector<std::string> kept;
    static std::vector<char *> argv;
    kept = std::move(args);
    kept.insert(kept.begin(), "Tavrel");
    argv.clear();
    for (std::string &arg : kept) argv.push_back(arg.data());
    argv.push_back(nullptr);
    SetProgramArguments(static_cast<int>(kept.size()), argv.data());
    // Runs after the arguments are set and just before parsing, so only what the arguments name
    // differs from the reset values.
    ResetSettings();
    ParseCommandLine();
}

struct Case {
    std::vector<std::string> args;
    Settings expected;
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, SetsTheSettings)
{
    const Case &c = GetParam();
    Parse(c.args);
    EXPECT_EQ(PortNumber, c.expected.port);
    EXPECT_EQ(BaudRate, c.expected.baud);
    EXPECT_EQ(StopBits, c.expected.stopBits);
    EXPECT_EQ(Parity, c.expected.parity);
    EXPECT_STREQ(StringText(Title), c.expected.title);
    EXPECT_EQ(TextColour, c.expected.text);
    EXPECT_EQ(BackgroundColour, c.expected.back);
}

// The text colour ResetSettings sets, which cases without -c expect.
constexpr uint32_t White = 0xFFFFFFFF;

// Worked examples: {"4","7"} leaves port 7, so the last port given wins; "COM" with no number
// leaves port 0; "-bx" leaves baud 0; a lone "-" is ignored. With no -b the expected baud is
// 115200, even though ResetSettings sets BaudRateGiven to 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLine,
    ::testing::Values(
        Case{{"3"}, {3, 115200, 2, 0, "", White, 0}},
        Case{{"COM3"}, {3, 115200, 2, 0, "", White, 0}},
        Case{{"com3"}, {3, 115200, 2, 0, "", White, 0}},
        Case{{"COM"}, {0, 115200, 2, 0, "", White, 0}},
        Case{{"4", "7"}, {7, 115200, 2, 0, "", White, 0}},
        Case{{"-b9600", "3"}, {3, 9600, 2, 0, "", White, 0}},
        Case{{"-b", "9600", "3"}, {3, 9600, 2, 0, "", White, 0}},
        Case{{"/B9600", "3"}, {3, 9600, 2, 0, "", White, 0}},
        Case{{"+b9600", "3"}, {3, 9600, 2, 0, "", White, 0}},
        Case{{"-bx", "3"}, {3, 0, 2, 0, "", White, 0}},
        Case{{"-s1", "3"}, {3, 115200, 1, 0, "", White, 0}},
        Case{{"-S", "2", "3"}, {3, 115200, 2, 0, "", White, 0}},
        Case{{"-p1", "3"}, {3, 115200, 2, 1, "", White, 0}},
        Case{{"-t", "Scale 1", "3"}, {3, 115200, 2, 0, "Scale 1", White, 0}},
        Case{{"-TScale", "3"}, {3, 115200, 2, 0, "Scale", White, 0}},
        Case{{"-cFF0000", "3"}, {3, 115200, 2, 0, "", 0xFF0000, 0}},
        Case{{"-c0xff0000", "3"}, {3, 115200, 2, 0, "", 0xFF0000, 0}},
        Case{{"-c$FF0000", "3"}, {3, 115200, 2, 0, "", 0xFF0000, 0}},
        Case{{"-K0000FF", "3"}, {3, 115200, 2, 0, "", White, 0x0000FF}},
        // A value ends its argument: the letters after it are not options.
        Case{{"-b1200s", "3"}, {3, 1200, 2, 0, "", White, 0}},
        Case{{"-", "3"}, {3, 115200, 2, 0, "", White, 0}}));

// -R is a switch: written as the other options, it takes no value, so the
// letters after it are options of their own.
TEST(RecordOption, IsASwitchInEveryForm)
{
    struct RecordCase {
        std::vector<std::string> args;
        int record;
        int baud;
    };
    // "-rb9600" sets both the switch and the baud, but in "-b9600r" the r belongs to the baud's
    // value, so RecordSession stays 0 while the baud is still 9600.
    const RecordCase cases[] = {
        {{"3"}, 0, 115200},          {{"-R", "3"}, 1, 115200},    {{"-r", "3"}, 1, 115200},
        {{"/R", "3"}, 1, 115200},    {{"+r", "3"}, 1, 115200},    {{"-rb9600", "3"}, 1, 9600},
        {{"-b9600r", "3"}, 0, 9600}, {{"-R", "-b", "1200", "3"}, 1, 1200},
    };
    for (const RecordCase &c : cases) {
        Parse(c.args);
        EXPECT_EQ(RecordSession, c.record) << c.args[0];
        EXPECT_EQ(BaudRate, c.baud) << c.args[0];
        EXPECT_EQ(PortNumber, 3) << c.args[0];
    }
    // The global outlives the test, so it is cleared for the tests that follow.
    RecordSession = 0;
}

// -A switches the modbus monitor's analysis on; -N gives its no-reply limit
// in milliseconds.
TEST(ModbusOptions, AnalysisAndItsNoReplyLimit)
{
    struct ModbusCase {
        std::vector<std::string> args;
        int analyse;
        uint32_t noReplyMs;
        int baud;
    };
    const ModbusCase cases[] = {
        {{"3"}, 0, 1000, 115200},
        {{"-a", "3"}, 1, 1000, 115200},
        {{"/A", "3"}, 1, 1000, 115200},
        {{"-ab9600", "3"}, 1, 1000, 9600},
        {{"-an250", "3"}, 1, 250, 115200},
        {{"-n", "40", "3"}, 0, 40, 115200},
        {{"+N5000", "-a", "3"}, 1, 5000, 115200},
    };
    for (const ModbusCase &c : cases) {
        // ResetSettings does not touch these two globals, so each case sets their defaults itself.
        ModbusAnalyse = 0;
        ModbusNoReplyMs = 1000;
        Parse(c.args);
        EXPECT_EQ(ModbusAnalyse, c.analyse) << c.args[0];
        EXPECT_EQ(ModbusNoReplyMs, c.noReplyMs) << c.args[0];
        EXPECT_EQ(BaudRate, c.baud) << c.args[0];
        EXPECT_EQ(PortNumber, 3) << c.args[0];
    }
    ModbusAnalyse = 0;
    ModbusNoReplyMs = 1000;
}

// The death test's matchers read the child's standard error, so the console is sent there.
void ConsoleToStderr(uint8_t ch) { PlatWriteStderr(&ch, 1); }

// In a child process: the console goes to standard error and a key is
// waiting for the prompt.
void ParseInChild(std::vector<std::string> args)
{
    ConsoleTap = ConsoleToStderr;
    // Queues Enter so that the "Press Enter key to continue" prompt returns instead of waiting for
    // ever.
    TermKeyPush('\r');
    Parse(std::move(args));
}

class BadCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadCommandLine, ShowsHelpAndEndsWithIncorrectArguments)
{
    EXPECT_EXIT(ParseInChild(GetParam()), ::testing::ExitedWithCode(1),
                // Line ends vary with the standard error's text mode.
                ::testing::AllOf(::testing::HasSubstr("Usage: Tavrel [options] [COM]<port>"),
                                 ::testing::HasSubstr("Fatal Error: Incorrect arguments"),
                                 ::testing::HasSubstr("Press Enter key to continue")));
}

// Each case is refused: stop bits 3, parity "00" or 2, a -b with no value at the end, unknown
// letters q and 9, and a no-reply limit of 0.
INSTANTIATE_TEST_SUITE_P(Arguments, BadCommandLine,
                         ::testing::Values(std::vector<std::string>{"-s3", "3"},
                                           std::vector<std::string>{"-p00", "3"},
                                           std::vector<std::string>{"-p", "2", "3"},
                                           std::vector<std::string>{"3", "-b"},
                                           std::vector<std::string>{"-q", "3"},  // -x is the script option
                                           std::vector<std::string>{"-9", "3"},
                                           std::vector<std::string>{"-n0", "3"}));

// The list option is found before the window exists, by the same rules as
// the other options: a letter L, or --list; an L that is the value of
// another option is not one.
TEST(ListOption, FoundByTheOptionRules)
{
    struct Case {
        std::vector<std::string> args;
        bool list;
    };
    const Case cases[] = {
        {{"--list"}, true},
        {{"-L"}, true},
        {{"/l"}, true},
        {{"+L"}, true},
        {{"-b9600", "-l", "3"}, true},
        {{"-b", "9600", "-L"}, true},
        {{"3", "--list"}, true},
        {{"-tL", "3"}, false},
        {{"-t", "L", "3"}, false},
        {{"-t", "-L", "3"}, false},
        {{"-cL"}, false},
        {{"-x", "-L"}, false},  // -L is the script option's value
        {{"L"}, false},
        {{"--lis"}, false},
        {{"3"}, false},
        {{}, false},
    };
    for (const Case &c : cases) {
        std::vector<std::string> all = {"tavrel"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        std::vector<char *> argv;
        for (std::string &a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // 99 is a marker: the status must stay 99 when the call returns false, and become 0 when
        // it lists.
        int status = 99;
        EXPECT_EQ(AppRunWithoutWindow(static_cast<int>(all.size()), argv.data(), &status), c.list)
            << ::testing::PrintToString(c.args);
        EXPECT_EQ(status, c.list ? 0 : 99) << ::testing::PrintToString(c.args);
    }
}

TEST(HelpText, LinesArePaddedAndCompleteInOrder)
{
    std::string seen;
    // A lambda with no captures converts to ConsoleTap's plain function pointer; a capturing
    // lambda would not. The target string is therefore reached through this static.
    static std::string *sink;
    sink = &seen;
    ConsoleTap = [](uint8_t ch) { sink->push_back(static_cast<char>(ch)); };
    ShowHelp();
    ConsoleTap = nullptr;
    // rfind at position 0 equal to 0 means the output starts with this text.
    EXPECT_EQ(seen.rfind("\r\nUsage: Tavrel [options] [COM]<port>\r\n\r\n-b           Set the initial baud rate", 0), 0u);
    EXPECT_NE(seen.find("\r\nport: 1, 2, 3, ...\r\n"), std::string::npos);
    EXPECT_NE(seen.find("\r\n-k<n>        set background colour, default is 00000000\r\n"
                        "-l           List the serial ports (also --list)\r\n"
                        "-r           Record the session in a capture file (.pcapng) beside the log\r\n"
                        "-x<file>     Run the Lua script file beside the session\r\n"
                        "-X<file>     Run the Lua script file without a window; the exit status is its result\r\n"
                        "-d<n>        Time limit of a script in seconds, default is 300\r\n"
                        "-u           Let a script use the whole io and os libraries\r\n"
                        "-a           Modbus monitor analyses: decodes, pairs and times frames, counts per slave\r\n"
                        "-n<n>        Modbus monitor: no reply after n ms, default is 1000\r\n"),
              std::string::npos);
    EXPECT_NE(seen.find("\r\nCtrl+W       Test comm port speed\r\nCtrl+B       Monitor the comm port for modbus "
                        "frames\r\n\r\nDelete       Clear (cut) the screen\r\n"),
              std::string::npos);
    size_t end = seen.size();
    // 41 is the length of the expected tail (4 + 6 + 7 + 22 + 2), so the help must end with the
    // Delete line.
    EXPECT_EQ(seen.substr(end - 41), "\r\n\r\nDelete       Clear (cut) the screen\r\n");
}

}  // namespace
