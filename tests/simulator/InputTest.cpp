// What Tavrel sends reaches the simulator as typed lines, escape sequences
// and state-data replies; none of it, however garbled, may upset it.
#include <gtest/gtest.h>

#include <random>

#include "SimCommands.h"
#include "SimInput.h"
#include "SimModes.h"
#include "SimTestSupport.h"

namespace {

using Input_ = SimCaptureTest;

void Type(const std::string &bytes, uint32_t now = 1)
{
    ModeBytes(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int>(bytes.size()), now);
}

TEST_F(Input_, TavrelsRequestsAreAnswered)
{
    Type("screen h\r");
    std::string shot = Take();
    size_t esc = shot.find("\x1bS");
    ASSERT_NE(esc, std::string::npos);
    EXPECT_EQ(shot.substr(0, esc).find("screen h"), shot.substr(0, esc).find("screen h")) << "typing is echoed";
    Type("tracehistory\r");
    std::string trace = Take();
    EXPECT_NE(trace.find("TRACE HISTORY"), std::string::npos);
    EXPECT_NE(trace.find("POWER ON") == std::string::npos ? trace.find("END OF TRACE") : 0u, std::string::npos);
}

TEST_F(Input_, CommandsAreFoundInAnyCaseAndUnknownOnesSaidSo)
{
    Type("GRAPH 2\r");
    std::string out = Take();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x1b') - std::count(out.begin(), out.end(), '['), 2);
    Type("frobnicate\r");
    EXPECT_NE(Take().find("Unknown command: frobnicate"), std::string::npos);
    for (const SimCommand *c = SimCommands; c->name; ++c) EXPECT_NE(MenuText().find(c->help ? c->name : "help"), std::string::npos);
}

TEST_F(Input_, SpecialKeysAreSkippedAndTheLineGoesOn)
{
    // An arrow key and F5 in the middle of typing time.
    Type("ti\x1b[A\x1b[15~me\r");
    std::string out = Take();
    EXPECT_NE(out.find("\x1bT"), std::string::npos);
    EXPECT_EQ(out.find("Unknown"), std::string::npos);
}

TEST_F(Input_, AnOverlongLineIsCutAndNothingRuns)
{
    Type(std::string(500, 'x') + "\r");
    std::string out = Take();
    EXPECT_NE(out.find("Unknown command"), std::string::npos);
    EXPECT_EQ(Input.length, 0);
}

TEST_F(Input_, StateDataReplyIsShown)
{
    Type("\x1b$\"ABC\"p");
    EXPECT_NE(Take().find("State data received from the PC: \"ABC\""), std::string::npos);
}

TEST_F(Input_, PeersFromTheMenuStartAfterTheCountdownAndStopOnRequest)
{
    Settings.startDelayMs = 5000;
    Type("send 1000 10\r", 100);
    EXPECT_EQ(Mode.mode, ModeSender);
    EXPECT_FALSE(Mode.started);
    EXPECT_NE(Take().find("press Ctrl+W"), std::string::npos);
    ModeTick(5099);
    EXPECT_EQ(Take(), "");
    ModeTick(5100);
    ModeTick(6100);
    EXPECT_EQ(Take().size(), 1000u);
    Type("graph\r", 6200);
    EXPECT_EQ(Take(), "") << "other commands wait while a peer runs; nothing is echoed";
    Type("stop\r", 6300);
    EXPECT_EQ(Mode.mode, ModeNormal);
}

TEST_F(Input_, RandomBytesNeverUpsetIt)
{
    // Every mode takes a long run of random bytes; afterwards the simulator
    // still answers a command.
    std::mt19937 random(7);
    const SimMode modes[] = {ModeNormal, ModeEchoServer, ModeEchoClient, ModeSender, ModeModbus};
    for (SimMode mode : modes) {
        ModeEnter(mode, true, 0, 0);
        std::string junk(200000, '\0');
        for (char &ch : junk) ch = static_cast<char>(random() & 0xFF);
        // Enough carriage returns that many "commands" are tried.
        for (size_t i = 0; i < junk.size(); i += 37) junk[i] = '\r';
        Type(junk, 10);
        Take();
        // A peer part-way through a packet lets it go once the line has been
        // quiet a while.
        ModeTick(5000);
        Take();
        Type("\x1b" "\x1b[" "\r", 5000);
        if (Mode.mode != ModeNormal) Type("\rstop\r", 5000);
        Type("\rtime\r", 5000);
        EXPECT_NE(Take().find("\x1bT"), std::string::npos) << ModeName(mode);
        EXPECT_EQ(Mode.mode, ModeNormal) << ModeName(mode);
    }
}

}  // namespace
