// The engineer's keys: commands run, everything else reaches the port as
// typed (a special key's whole sequence at once), and the window geometry
// goes to the registry only after the user moved the window.
#include <gtest/gtest.h>

#include <cstring>

#include "Tools/Tavrel/Keys.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Settings.h"
#include "ZemriSub/Win32.h"
#include "app/AppSupport.h"
#include "platform/TestSerial.h"
#include "terminal/Term.h"

namespace {

constexpr uint16_t KeysPort = 43;

class KeyCommands : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Without a pseudo-terminal the test is skipped, and OpenPort is never reached.
        if (!PlatTestPtyOpen(&pty, KeysPort)) GTEST_SKIP() << "no pseudo-terminal on this system";
        // PortNumber must name the pseudo-terminal's port before OpenPort opens it.
        PortNumber = KeysPort;
        PortHandle = OpenPort();
        ASSERT_NE(PortHandle, InvalidCommPort);
    }
    void TearDown() override
    {
        // The port is closed before the pseudo-terminal behind it, and both before the base
        // fixture removes the folder.
        if (PortHandle != InvalidCommPort) CloseCommPort(PortHandle);
        PortHandle = InvalidCommPort;
        if (pty.master >= 0) PlatTestPtyClose(&pty);
        AppTest::TearDown();
    }
    void Type(const std::string &keys)
    {
        TermKeyPushBytes(reinterpret_cast<const uint8_t *>(keys.data()), static_cast<int>(keys.size()));
    }
    // Every key waiting, one command or sequence per poll.
    void PollAll()
    {
        while (KeyQueueHasByte()) PollKeyboard();
    }
    // Waits up to 2000 ms for the expected count, then a further 100 ms for anything extra. Any
    // surplus is appended, so an exact comparison also catches bytes sent beyond the expected
    // ones; Sent(0) catches any at all.
    std::string Sent(size_t expected)
    {
        std::string got(expected + 16, '\0');
        int n = PlatTestPtyRead(&pty, got.data(), static_cast<int>(expected), 2000);
        got.resize(n > 0 ? static_cast<size_t>(n) : 0);
        // Nothing more behind it.
        char extra[16];
        int more = PlatTestPtyRead(&pty, extra, sizeof extra, 100);
        if (more > 0) got.append(extra, static_cast<size_t>(more));
        return got;
    }
    PlatTestPty pty{-1, {}};
};

TEST_F(KeyCommands, KeysAndRequestsReachThePort)
{
    // A special key takes every key queued behind it: type after each.
    for (const char *keys : {"ab\r", "\x1b[A", "\x10" /* Ctrl+P */, "\x14" /* Ctrl+T */, "\x1b" /* Esc */}) {
        Type(keys);
        PollAll();
    }
    EXPECT_EQ(Sent(26), "ab\r\x1b[Ascreen h\rtracehistory\r\x1b");
}

TEST_F(KeyCommands, DeleteClearsTheScreenAndSendsNothing)
{
    // Text is put on the screen first, so that clearing it can be seen.
    Feed("some text on the screen\r\n");
    Type("\x1b[3~");
    PollAll();
    // The screen buffer is read only under its lock.
    ScreenLockEnter();
    int length = TermLine(ScreenBuffer.CursorRow).Length;
    int row = ScreenBuffer.CursorRow, column = ScreenBuffer.CursorColumn;
    ScreenLockLeave();
    EXPECT_EQ(length, 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(Sent(0), "");
}

TEST_F(KeyCommands, CtrlLTogglesTheDefaultSaveFile)
{
    Type("\x0c");
    PollAll();
    EXPECT_EQ(SaveFileOpen, 1);
    Feed("saved\r");
    Type("\x0c");
    PollAll();
    EXPECT_EQ(SaveFileOpen, 0);
    std::string shown = TakeConsole();
    std::string path = "Tavrel" + Sep() + "Tavrel_000.log";
    EXPECT_NE(shown.find("\r\nOpen save file " + path + "\r\n"), std::string::npos) << shown;
    // 2 + 16 is "\r\n" plus "Close save file ", so the console must end with the close message for
    // the default file.
    EXPECT_EQ(shown.substr(shown.size() - (2 + 16 + path.size())), "\r\nClose save file " + path);
    EXPECT_EQ(ReadText(InData("Tavrel_000.log")), "saved\r\n");
    EXPECT_EQ(Sent(0), "");
}

TEST_F(KeyCommands, BackspaceShowsTheHelp)
{
    Type("\x08");
    PollAll();
    EXPECT_NE(TakeConsole().find("Usage: Tavrel"), std::string::npos);
    EXPECT_EQ(Sent(0), "");
}

TEST_F(AppTest, GeometryIsWrittenOnlyAfterAUserMove)
{
    // The key for COM3 is checked first; the later writes go to a random port, so they do not
    // touch a key shared with other runs.
    DynamicString key = GeometryKey();
    EXPECT_EQ(TakeText(key), "SOFTWARE\\Brevant\\Pondra\\Tavrel\\COM3\\");
    // A port of its own: the system's registry outlives the test.
    std::string port = "COM" + RandomTag();
    StringAssign(&PortName, Arg(port));
    std::string prefix = "SOFTWARE\\Brevant\\Pondra\\Tavrel\\" + port + "\\";
    // While GeometryChanged is false, saving writes nothing, so X stays empty. Once it is set, the
    // window rect is written and the flag is cleared.
    SaveWindowGeometry();
    EXPECT_EQ(TakeText(RegGetUserString(Arg(prefix + "X"))), "");
    GeometryChanged = true;
    SaveWindowGeometry();
    int x, y, w, h;
    TermGetWindowRect(&x, &y, &w, &h);
    EXPECT_EQ(TakeText(RegGetUserString(Arg(prefix + "X"))), std::to_string(x));
    EXPECT_EQ(TakeText(RegGetUserString(Arg(prefix + "W"))), std::to_string(w));
    EXPECT_EQ(TakeText(RegGetUserString(Arg(prefix + "H"))), std::to_string(h));
    EXPECT_FALSE(GeometryChanged);
    // Blanks the four values, since the system registry keeps them after the test.
    for (const char *name : {"X", "Y", "W", "H"}) RegSetUserString(Arg(prefix + name), StringConstant(""));
}

}  // namespace
