// Scripts: the Lua state's sandbox, errors named by file and line, expect
// over the received text, the time and memory limits, pass and fail that a
// pcall cannot swallow, and a script run by the receive loop's hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Script.h"
#include "Tools/Tavrel/ScriptBinding.h"
#include "Tools/Tavrel/ScriptOutput.h"
#include "Tools/Tavrel/ScriptState.h"
#include "Tools/Tavrel/Settings.h"
#include "app/AppSupport.h"
#include "platform/Platform.h"
#include "platform/TestSerial.h"

namespace {

constexpr uint16_t ScriptPort = 44;

class ScriptTest : public AppTest {
protected:
    void TearDown() override
    {
        ScriptClose();
        ScriptResultsClose();
        ReceiveHook = nullptr;
        StringRelease(&ScriptFile);
        AppTest::TearDown();
    }
    // Writes the script as check.lua and loads it (limit in seconds).
    bool Load(const std::string &source, uint32_t limit = 20)
    {
        WriteText("check.lua", source);
        return ScriptLoad("check.lua", false, limit, ScriptOpenModule);
    }
    // Turns until the script ends (bytes handed in before each turn, one
    // piece a turn); false when it is still running after waitMs.
    bool RunToEnd(std::vector<std::string> pieces = {}, uint32_t waitMs = 5000)
    {
        uint32_t start = PlatTickCount();
        size_t next = 0;
        while (PlatTickCount() - start < waitMs) {
            if (next < pieces.size()) {
                const std::string &piece = pieces[next++];
                ScriptAddInput(reinterpret_cast<const uint8_t *>(piece.data()), static_cast<int32_t>(piece.size()));
            }
            if (ScriptTurn(PlatTickCount())) return true;
            PlatSleepMs(ScriptWaitMs(PlatTickCount(), 5));
        }
        return false;
    }
    std::string Message() const { return Script.message; }
};

// Every way out of the data folder or into a program is refused, with the
// script's line; inside the data folder a file may be written.
TEST_F(ScriptTest, SandboxRefusesProgramsAndFilesOutsideTheDataFolder)
{
    struct Case {
        const char *call;
        const char *expected;
    } cases[] = {
        {"os.execute('echo hi')", "check.lua:2: os.execute is not allowed in a script (-U allows it)"},
        {"io.popen('ls')", "check.lua:2: io.popen is not allowed"},
        {"os.remove('x')", "check.lua:2: os.remove is not allowed"},
        {"os.exit(0)", "check.lua:2: os.exit is not allowed"},
        {"io.open('../escape.txt', 'w')", "check.lua:2: io.open refused (path separator)"},
        {"io.open('/tmp/escape.txt', 'w')", "check.lua:2: io.open refused (path separator)"},
        {"io.open('..', 'w')", "check.lua:2: io.open refused (parent folder)"},
        {"io.lines('check.lua')", "check.lua:2: io.lines is not allowed"},
        {"dofile('check.lua')", "check.lua:2: attempt to call a nil value (global 'dofile')"},
        {"require('os')", "check.lua:2: attempt to call a nil value (global 'require')"},
        {"assert(load(string.dump(function() end)))", "attempt to load a binary chunk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(Load(std::string("local x = 1\n") + c.call + "\n"));
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(Script.result, ScriptError);
        EXPECT_NE(Message().find(c.expected), std::string::npos) << Message();
    }
    ASSERT_TRUE(Load("local f = assert(io.open('inside.txt', 'w'))\nf:write('kept')\nf:close()\n"
                     "assert(os.time() > 0 and os.clock() >= 0)\n"));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Script.result, ScriptPassed) << Message();
    EXPECT_EQ(ReadText(InData("inside.txt")), "kept");
    EXPECT_FALSE(FileExists(StringConstant("escape.txt")));
}

// A script that does not compile, fails while running or calls the module
// wrongly: one message with the file and line.
TEST_F(ScriptTest, ErrorsNameTheFileAndLine)
{
    EXPECT_FALSE(Load("tavrel.print('a')\nif then\n"));
    EXPECT_EQ(Script.result, ScriptError);
    EXPECT_NE(Message().find("check.lua:2:"), std::string::npos) << Message();

    struct Case {
        const char *source;
        const char *expected;
    } cases[] = {
        {"\n\nlocal t = nil\nreturn t.x\n", "check.lua:4: attempt to index a nil value (local 't')"},
        {"tavrel.sleep('soon')\n", "check.lua:1: bad argument #1 to 'sleep'"},
        {"\ntavrel.expect()\n", "check.lua:2: bad argument #1 to 'expect' (a pattern expected)"},
        {"tavrel.expect('[a', 100)\n", "check.lua:1: expect: pattern 1: malformed pattern"},
        {"tavrel.savefile('yes')\n", "check.lua:1: bad argument #1 to 'savefile' (boolean expected"},
        {"error({})\n", "(error object is a table value)"},
        {"tavrel.sendbreak(5000)\n", "check.lua:1: bad argument #1 to 'sendbreak' (milliseconds from 1 to 2000)"},
        {"error('two\\nlines')\n", "check.lua:1: two lines"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(Load(c.source));
        ASSERT_TRUE(RunToEnd({"text"}));
        EXPECT_EQ(Script.result, ScriptError);
        EXPECT_NE(Message().find(c.expected), std::string::npos) << Message();
        EXPECT_EQ(Message().find('\n'), std::string::npos);
    }
}

// expect: the earliest match among the patterns wins, its number, text and
// captures come back, and the text up to its end is used up; nil after the
// time-out.
TEST_F(ScriptTest, ExpectFindsTheEarliestPatternInWhatArrives)
{
    const std::string source =
        "local n, text, a, b = tavrel.expect(\"Zero refused\", \"W(%d+)%-(%d+)\", 2000)\n"
        "assert(n == 2 and text == \"W1-22\" and a == \"1\" and b == \"22\", tostring(n) .. \" \" .. tostring(text))\n"
        "-- the rest of that piece is still there, the matched part is not\n"
        "n, text = tavrel.expect(\"W%d\", \"refused\", 2000)\n"
        "assert(n == 2 and text == \"refused\", tostring(n))\n"
        "-- split over two reads\n"
        "n, text = tavrel.expect(\"ready\", 2000)\n"
        "assert(n == 1 and text == \"ready\")\n"
        "-- escaped punctuation is literal text\n"
        "n, text = tavrel.expect(\"v%.1\", 2000)\n"
        "assert(n == 1 and text == \"v.1\", tostring(text))\n"
        "-- a match whose beginning came reads before its end: found as its end\n"
        "-- arrives, not at the time-out\n"
        "n, text = tavrel.expect(\"G(%d+) kg\", 60000)\n"
        "assert(n == 1 and text == \"G1\" .. string.rep(\"2\", 40) .. \" kg\", tostring(text))\n"
        "-- nothing comes: nil after the time-out\n"
        "local t0 = tavrel.clock()\n"
        "n = tavrel.expect(\"never\", 50)\n"
        "assert(n == nil and tavrel.clock() - t0 >= 50)\n"
        "tavrel.pass(\"all\")\n";
    ASSERT_TRUE(Load(source));
    ASSERT_TRUE(RunToEnd({"xx W1-22 yy Zero refused", "", "rea", "dy", "v21 v.1", "G1", std::string(40, '2'), " k", "g"}));
    EXPECT_EQ(Script.result, ScriptPassed) << Message();
    EXPECT_EQ(Message(), "all");
}

// The text kept for expect never grows beyond its limit: the newest bytes
// stay.
TEST_F(ScriptTest, ExpectTextIsBoundedToTheNewestBytes)
{
    ASSERT_TRUE(Load("tavrel.sleep(100000)\n"));
    std::string flood(ScriptInputLimit * 3 + 5, 'a');
    for (int i = 0; i < 40; ++i) {
        ScriptAddInput(reinterpret_cast<const uint8_t *>(flood.data()), 1000);
        ASSERT_LE(ScriptInputLength, ScriptInputLimit);
    }
    ScriptAddInput(reinterpret_cast<const uint8_t *>(flood.data()), static_cast<int32_t>(flood.size()));
    ScriptAddInput(reinterpret_cast<const uint8_t *>("END"), 3);
    ASSERT_EQ(ScriptInputLength, ScriptInputLimit);
    EXPECT_EQ(std::string(ScriptInput + ScriptInputLimit - 4, 4), "aEND");
}

// pass and fail end the script even inside pcall, and a script that ends
// without either has passed.
TEST_F(ScriptTest, PassAndFailEndTheScriptThroughPcall)
{
    struct Case {
        const char *source;
        ScriptResult result;
        const char *message;
    } cases[] = {
        {"pcall(tavrel.fail, 'out of range')\ntavrel.pass('not reached')\n", ScriptFailed, "out of range"},
        {"local ok = pcall(function() tavrel.pass('fine') end)\nerror('not reached')\n", ScriptPassed, "fine"},
        {"setmetatable({}, {__index = function() tavrel.fail('in a metamethod') end}).x = nil\n"
         "local _ = setmetatable({}, {__index = function() tavrel.fail('in a metamethod') end}).y\n",
         ScriptFailed, "in a metamethod"},
        {"local x = 1 + 1\n", ScriptPassed, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(Load(c.source));
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(Script.result, c.result);
        EXPECT_EQ(Message(), c.message);
    }
}

// A script that never waits runs in short turns, and the time limit ends
// it, pcall or not; so does a script that takes too much memory.
TEST_F(ScriptTest, TimeAndMemoryLimitsEndARunawayScript)
{
    for (const char *source : {"while true do end\n", "while true do pcall(function() while true do end end) end\n"}) {
        SCOPED_TRACE(source);
        ASSERT_TRUE(Load(source, 1));
        int turns = 0;
        uint32_t start = PlatTickCount();
        while (!ScriptTurn(PlatTickCount()) && PlatTickCount() - start < 10000) ++turns;
        EXPECT_GT(turns, 1);  // it gave the loop its turns back
        EXPECT_EQ(Script.result, ScriptError);
        EXPECT_EQ(Message(), "time limit of 1 s reached");
    }
    ASSERT_TRUE(Load("local t = {}\nfor i = 1, 1e9 do t[i] = string.rep('x', 4096) .. i end\n"));
    ASSERT_TRUE(RunToEnd({}, 20000));
    EXPECT_EQ(Script.result, ScriptError);
    EXPECT_NE(Message().find("not enough memory"), std::string::npos) << Message();
}

// Through the receive loop: the script sees the bytes the loop takes, its
// lines reach the console and the results file, and its end is one line.
TEST_F(ScriptTest, RunsBesideTheReceiveLoop)
{
    WriteText("line check.lua", "tavrel.print('waiting')\n"
                                "local n, _, kg = tavrel.expect('G%s+([%d.]+) kg', 1000)\n"
                                "tavrel.print('gross', kg)\n"
                                "if tonumber(kg) > 10 then tavrel.fail('too heavy: ' .. kg) end\n");
    StringAssign(&ScriptFile, StringConstant("line check.lua"));
    ScriptStart();
    ASSERT_NE(ReceiveHook, nullptr);
    Feed("W-200 ready\r\nG   12.345 kg\r\n");
    std::string console = TakeConsole();
    EXPECT_NE(console.find("G   12.345 kg"), std::string::npos);  // shown as always
    EXPECT_NE(console.find("\r\nwaiting"), std::string::npos) << console;
    EXPECT_NE(console.find("\r\ngross\t12.345"), std::string::npos) << console;
    EXPECT_NE(console.find("\r\nScript failed: too heavy: 12.345"), std::string::npos) << console;
    EXPECT_EQ(ReceiveHook, nullptr);  // the session goes on without it
    ScriptResultsClose();
    EXPECT_EQ(ReadText(InData("line check_000.txt")), "waiting\r\ngross\t12.345\r\nScript failed: too heavy: 12.345\r\n");
    EXPECT_EQ(LogBytes(), "W-200 ready\r\nG   12.345 kg\r\n");
}

// tavrel.send and the key commands reach the controller as the keys do.
TEST_F(ScriptTest, SendAndRequestsReachThePort)
{
    PlatTestPty pty{-1, {}};
    if (!PlatTestPtyOpen(&pty, ScriptPort)) GTEST_SKIP() << "no pseudo-terminal on this system";
    PortNumber = ScriptPort;
    PortHandle = OpenPort();
    ASSERT_NE(PortHandle, InvalidCommPort);
    ASSERT_TRUE(Load("tavrel.send('zero\\r')\ntavrel.send('\\0\\255')\ntavrel.screenshot()\ntavrel.tracehistory()\n"
                     "tavrel.print(tavrel.dtr(false), tavrel.rts(true), tavrel.sendbreak(10))\n"));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Script.result, ScriptPassed) << Message();
    std::string expected = std::string("zero\r\0\xff", 7) + "screen h\rtracehistory\r";
    std::string got(expected.size(), '\0');
    int n = PlatTestPtyRead(&pty, got.data(), static_cast<int>(got.size()), 2000);
    got.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(got, expected);
    // A pseudo-terminal has no modem lines; it takes a break.
    EXPECT_NE(TakeConsole().find("false\tfalse\ttrue\r\n"), std::string::npos);
    CloseCommPort(PortHandle);
    PortHandle = InvalidCommPort;
    PlatTestPtyClose(&pty);
}

}  // namespace
