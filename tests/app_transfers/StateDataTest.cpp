// ESC "$": the controller's state text put into and got back from the
// registry (a private store), the reply sent to the port, and the bytes of
// a sequence neither logged nor shown.
#include <cstdio>
#include <filesystem>

#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Transfers.h"
#include "TransferSupport.h"
#include "ZemriSub/OS.h"
#include "ZemriSub/Win32.h"
#include "ZemriSub/Win32Registry.h"
#include "platform/TestSerial.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t ReplyPort = 74;

std::string Stored()
{
    DynamicString value = RegGetMachineString(StringConstant(StateDataPath));
    std::string text = Bytes(value);
    StringRelease(&value);
    return text;
}

void Store(const std::string &text)
{
    RegSetMachineString(StringConstant(StateDataPath), StringConstant(text.c_str()));
}

// The port is a pty whose far end the test reads: the replies.
class StateData : public Transfers {
protected:
    PlatTestPty far{};
    bool havePort = false;

    void SetUp() override
    {
        Transfers::SetUp();
        Store("");
        havePort = PlatTestPtyOpen(&far, ReplyPort);
        if (havePort) {
            PortHandle = OpenCommPort(ReplyPort, 115200, 2, 0, 0, 0, 0);
            havePort = PortHandle != InvalidCommPort;
        }
    }

    void TearDown() override
    {
        if (PortHandle != InvalidCommPort) CloseCommPort(PortHandle);
        PortHandle = InvalidCommPort;
        if (havePort) PlatTestPtyClose(&far);
        PlatTestSetPortDevice(ReplyPort, nullptr);
        Store("");
        Transfers::TearDown();
    }

    // What the controller received (empty when no port could be made).
    std::string Replies(size_t expected)
    {
        if (!havePort) return "";
        std::string bytes(expected + 16, '\0');
        int n = PlatTestPtyRead(&far, bytes.data(), static_cast<int>(expected), 2000);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (n == static_cast<int>(expected)) {
            // Nothing more follows.
            char extra;
            EXPECT_LE(PlatTestPtyRead(&far, &extra, 1, 100), 0);
        }
        return bytes;
    }
};

}  // namespace

TEST_F(StateData, PutThenGet)
{
    Feed("\x1b$\"ABC\"P\x1b$G");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Stored(), "ABC");
    if (!havePort) GTEST_SKIP() << "no pseudo-terminal to read the reply from";
    EXPECT_EQ(Replies(8), "\x1b$\"ABC\"p");
}

TEST_F(StateData, PutEmptyDeletesAndGetAnswersEmpty)
{
    Store("old");
    Feed("\x1b$P\x1b$G");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Stored(), "");
    if (!havePort) GTEST_SKIP() << "no pseudo-terminal to read the reply from";
    EXPECT_EQ(Replies(5), "\x1b$\"\"p");
}

#ifndef _WIN32
// A store that refuses the write: the put is said on the console, not
// lost without a word; the line goes on. (The settings store's folder is
// what this build can make refuse.)
TEST_F(StateData, RefusedWriteIsReported)
{
    // A store below a plain file can be written by nobody, root included.
    std::string blocker = (fs::current_path() / "blocker").string();
    { FILE *file = std::fopen(blocker.c_str(), "w"); ASSERT_NE(file, nullptr); std::fclose(file); }
    DynamicString saved = GetEnv(StringConstant("PONDRAREGISTRY"));
    SetEnv(StringConstant("PONDRAREGISTRY"), StringConstant((blocker + "/registry").c_str()));
    Feed("\x1b$\"ABC\"Pok\x1b$P");
    bool ran = Run();
    SetEnv(StringConstant("PONDRAREGISTRY"), saved);
    StringRelease(&saved);
    ASSERT_TRUE(ran);
    const std::string refused =
        "\r\nState data not saved: writing HKEY_LOCAL_MACHINE\\SOFTWARE\\Brevant\\Pondra\\Tavrel was refused\r\n";
    // Deleting a value that cannot be there is no refusal.
    EXPECT_EQ(console, refused + "ok");
    EXPECT_EQ(Stored(), "");
}
#endif

// Sequences that are taken and do nothing, and what the rest of an
// unclosed one does: nothing stored, nothing sent.
TEST_F(StateData, SequencesThatDoNothing)
{
    struct Case {
        const char *what;
        std::string stream;
        std::string line;  // what reached the receive loop's line afterwards
    };
    const Case cases[] = {
        {"lower-case p", "\x1b$p", ""},
        {"quoted text, lower-case p", "\x1b$\"new\"p", ""},
        {"M", "\x1b$M", ""},
        {"quoted text before M", "\x1b$\"new\"M", ""},
        {"a digit, then a letter", "\x1b$1P", ""},
        {"unclosed quote", "\x1b$\"" + std::string(30, 'x') + "\"P", "\"P"},
        {"quote closed as the 32nd byte: no letter", "\x1b$\"" + std::string(29, 'y') + "\"P", "P"},
    };
    for (const Case &c : cases) {
        Store("kept");
        console.clear();
        Feed(c.stream);
        ASSERT_TRUE(Run()) << c.what;
        EXPECT_EQ(Stored(), "kept") << c.what;
        EXPECT_EQ(console, c.line) << c.what;
        EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), c.line) << c.what;
        LineLength = 0;
    }
    if (havePort) {
        EXPECT_EQ(Replies(1), "");
    }
}

// The longest text that fits the sequence is stored whole.
TEST_F(StateData, TwentyEightCharacters)
{
    std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01";
    ASSERT_EQ(text.size(), 28u);
    Feed("\x1b$\"" + text + "\"P\x1b$G");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Stored(), text);
    if (havePort) {
        EXPECT_EQ(Replies(33), "\x1b$\"" + text + "\"p");
    }
}

// The text may hold what a line holds: letters inside quotes do not end
// it, and blanks, CR, backslashes and bytes above 127 come back as sent,
// also a backslash before a control byte (found by fuzzing).
TEST_F(StateData, TextBytesKept)
{
    const std::string texts[] = {"a b\r\n\\x\xe4\x7f@~{}", "\xdb" "A\\\x1c", "\\\x01\\"};
    for (const std::string &text : texts) {
        Feed("\x1b$\"" + text + "\"P");
        ASSERT_TRUE(Run());
        EXPECT_EQ(Stored(), text);
    }
}

// The bytes of a sequence are read by the handler: not logged, not shown,
// not part of the line.
TEST_F(StateData, NeitherLoggedNorShown)
{
    Feed("ab\x1b$\"secret\"P\x1b$G\x1b$Mcd");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Log(), "ab\x1b\x1b\x1b" "cd");
    EXPECT_EQ(console, "abcd");
    EXPECT_EQ(std::string(LineBuffer, static_cast<size_t>(LineLength)), "abcd");
}

// What ReadStateSequence collects and what StateDataCommand answers.
TEST_F(StateData, SequenceAndResult)
{
    struct Case {
        std::string sent;      // after "$"
        std::string sequence;  // "$" and what was collected
        int result;
    };
    const Case cases[] = {
        {"P", "$P", 1},
        {"G", "$G", 1},
        {"M", "$M", 1},
        {"p", "$p", 0},
        {"x", "$x", 0},
        {"12;3H", "$12;3H", 0},
        {"\"A\"P", "$\"A\"P", 1},
        {"\"a@b\"G", "$\"a@b\"G", 1},
        {std::string(40, '9'), "$" + std::string(31, '9'), 0},
        {"\"" + std::string(40, 'q'), "$\"" + std::string(30, 'q'), 0},
    };
    for (const Case &c : cases) {
        Feed(c.sent);
        DynamicString sequence = ReadStateSequence('$');
        EXPECT_EQ(Bytes(sequence), c.sequence) << c.sent;
        EXPECT_EQ(StateDataCommand(sequence), c.result) << c.sent;
        StringRelease(&sequence);
        ReceivePos = ReceiveCount = 0;
        Store("");
    }
    EXPECT_EQ(StateDataCommand(StringConstant("P")), 0);
    EXPECT_EQ(StateDataCommand(StringConstant("")), 0);
    EXPECT_EQ(StateDataCommand(StringConstant("$")), 0);
    EXPECT_EQ(StateDataCommand(StringConstant("$\"")), 0);
}

// The text outlives the program: it is in the store on disk, and a new
// run (nothing of the old one kept but the store) gets it back.
TEST_F(StateData, SurvivesARestart)
{
    Feed("\x1b$\"run one\"P");
    ASSERT_TRUE(Run());
    if (OsPathSeparator == '/') {
        // The file store of this platform.
        ASSERT_TRUE(fs::exists(home / "registry"));
        EXPECT_FALSE(fs::is_empty(home / "registry"));
    }
    // A new run: the receive state starts again.
    CloseFilesQuietly();
    ReceivePos = ReceiveCount = 0;
    LineLength = 0;
    ASSERT_EQ(FileCreateString(&LogFile, StringConstant("session.log")), 0);
    Feed("\x1b$G");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Stored(), "run one");
    if (havePort) {
        EXPECT_EQ(Replies(12), "\x1b$\"run one\"p");
    }
}
