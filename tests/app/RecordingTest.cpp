// The session recording inside the program: every byte the receive loop
// takes is in a packet of the capture file beside the log, closed with the
// log; a capture file that stops taking bytes (a full disk) costs one
// console line, and the session goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Tools/Tavrel/Keys.h"
#include "Tools/Tavrel/Recording.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "app/AppSupport.h"
#include "libGeneric/Capture.h"
#include "platform/Platform.h"
#include "terminal/Term.h"
#include "terminal/TermWindowLogic.h"

namespace fs = std::filesystem;

namespace {

class Recording : public AppTest {
protected:
    void TearDown() override
    {
        CloseRecording();
        RecordSession = 0;
        AppTest::TearDown();
    }
};

std::string Received(const std::string &path, std::string *events)
{
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    CaptureReader reader;
    CaptureReaderStart(&reader, reinterpret_cast<const uint8_t *>(data.data()), data.size());
    CaptureRecord record{};
    std::string received;
    int result;
    while ((result = CaptureNext(&reader, &record)) == 1) {
        if (record.Direction == CaptureInbound) received.append(reinterpret_cast<const char *>(record.Bytes), record.Count);
        if (record.Comment && record.Direction == CaptureNoDirection)
            *events += std::string(record.Comment, record.CommentLength) + ";";
    }
    EXPECT_EQ(result, 0) << reader.Error;
    return received;
}

TEST_F(Recording, EveryByteTakenIsRecordedBesideTheLog)
{
    fs::create_directories("Tavrel");
    RecordSession = 1;
    OpenRecording(StringConstant("Tavrel/COM3 2026-12-13 000.log"));
    EXPECT_NE(TakeConsole().find("Capture file: "), std::string::npos);
    std::string bytes = "line one\r\n\x1b[32mgreen\x1b[0m\r\n\x1bT";
    Feed(bytes);
    CloseFilesQuietly();
    std::string events;
    EXPECT_EQ(Received(InData("COM3 2026-12-13 000.pcapng"), &events), bytes);
    EXPECT_EQ(events, "port not open;session ended;");
}

// Every key command is an event with what it did: Ctrl+L says whether it
// switched the save file on or off and which file, Ctrl+S (the window's
// own key, as Ctrl+C) gives one event when the screen stops and one when it
// goes on, the Delete key clears the screen as Ctrl+X does.
TEST_F(Recording, EveryKeyCommandIsRecordedWithWhatItDid)
{
    fs::create_directories("Tavrel");
    RecordSession = 1;
    OpenRecording(StringConstant("Tavrel/COM3 2026-12-13 000.log"));
    auto type = [](const std::string &keys) {
        TermKeyPushBytes(reinterpret_cast<const uint8_t *>(keys.data()), static_cast<int>(keys.size()));
        while (KeyQueueHasByte()) PollKeyboard();
    };
    auto pause = [] {
        EXPECT_EQ(TermWindowChar(19), CharPauseToggled);
        PollKeyboard();
    };
    type("\x0c");  // Ctrl+L: on
    Feed("kept\r\n");
    type("\x0c");  // Ctrl+L: off
    // As in the receive loop, which goes on while the screen is stopped.
    TermHoldWhileStopped(true);
    pause();
    pause();
    TermHoldWhileStopped(false);
    type("\x1b[3~");
    type("\x18");  // Ctrl+X
    EXPECT_EQ(TermWindowChar(3), CharCopy);
    PollKeyboard();
    CloseFilesQuietly();
    std::string saved = Sep() == "/" ? "Tavrel/Tavrel_000.log" : "Tavrel\\Tavrel_000.log";
    std::string events;
    Received(InData("COM3 2026-12-13 000.pcapng"), &events);
    EXPECT_EQ(events, "port not open;"
                      "key command Ctrl+L save file on: " + saved + ";"
                      "key command Ctrl+L save file off: " + saved + ";"
                      "key command Ctrl+S pause;"
                      "key command Ctrl+S pause ended;"
                      "key command Delete clear screen;"
                      "key command Ctrl+X clear screen;"
                      "key command Ctrl+C copy;"
                      "session ended;");
    EXPECT_FALSE(OutputPaused);
}

// Another program may read the recording while it is written (tavrelview
// -f): what was recorded is on disk within a quarter of a second, when the
// line goes quiet and under steady traffic alike.
TEST_F(Recording, WhatWasRecordedIsOnDiskSoon)
{
    fs::create_directories("Tavrel");
    RecordSession = 1;
    OpenRecording(StringConstant("Tavrel/COM3 2026-12-13 000.log"));
    TakeConsole();
    const std::string path = InData("COM3 2026-12-13 000.pcapng");
    std::string events;
    RecordReceived("a", 1);
    EXPECT_EQ(Received(path, &events), "") << "a packet alone waits for more";
    // Steady traffic: the next packets after 0.2 s take the waiting ones
    // along.
    for (int i = 0; i < 6; ++i) {
        PlatSleepMs(50);
        RecordReceived("b", 1);
    }
    EXPECT_EQ(Received(path, &events).substr(0, 5), "abbbb");
    // A quiet line: what waits goes out at once.
    RecordReceived("c", 1);
    RecordingQuiet();
    EXPECT_EQ(Received(path, &events), "abbbbbbc");
}

TEST_F(Recording, WithoutTheOptionNothingIsRecorded)
{
    OpenRecording(StringConstant("Tavrel/COM3 2026-12-13 000.log"));
    Feed("text\r\n");
    EXPECT_EQ(TakeConsole().find("Capture"), std::string::npos);
    EXPECT_FALSE(fs::exists(InData("COM3 2026-12-13 000.pcapng")));
}

TEST_F(Recording, AFullDiskCostsOneLine)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_directories("Tavrel");
    std::error_code error;
    fs::create_symlink("/dev/full", InData("COM3 2026-12-13 000.pcapng"), error);
    if (error) GTEST_SKIP() << "no symbolic link: " << error.message();
    RecordSession = 1;
    OpenRecording(StringConstant("Tavrel/COM3 2026-12-13 000.log"));
    TakeConsole();
    Feed("first\r\n");
    FlushFiles();
    Feed(std::string(70000, 'x') + "\r\n");
    FlushFiles();
    Feed("last\r\n");
    CloseRecording();
    std::string shown = TakeConsole();
    size_t at = shown.find("\r\nRecording stopped, capture file not written: ");
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_EQ(shown.find("Recording stopped", at + 4), std::string::npos) << shown;
    EXPECT_EQ(LogBytes().substr(0, 7), "first\r\n");
}

}  // namespace
