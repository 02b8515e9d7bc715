// Playback: the plan made from a recording (the controller's side to send,
// Tavrel's side to compare, what crossed for keys left out, the events),
// and the comparison of Tavrel's answers: equal answers in any pieces
// report nothing; a different answer, a missing one and an extra one are
// each reported once, and the comparison goes on after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimPlayback.h"
#include "libGeneric/Capture.h"
#include "support/CaseFolder.h"

namespace fs = std::filesystem;

namespace {

uint64_t Clock = 0;
uint64_t TestClock() { return Clock; }

std::vector<uint8_t> Recording()
{
    // In a folder of the case's own: the cases run at the same time.
    fs::path folder = tavrel_test::CaseFolderMake("playback");
    fs::path path = folder / "playback-test.pcapng";
    CaptureClock = TestClock;
    Clock = 5000000;
    EXPECT_TRUE(CaptureCreate(path.string().c_str(), "COM3", "115200 baud", 115200, "test"));
    auto at = [](uint64_t ms) { Clock = 5000000 + ms * 1000; };
    CaptureEvent("port opened");
    at(10), CaptureData(CaptureInbound, "hello\r\n", 7);
    at(20), CaptureData(CaptureInbound, "\x1b$GState\r", 9);
    at(21), CaptureData(CaptureOutbound, "\x1b$Pabc\r", 7);
    at(30), CaptureDataNoted(CaptureOutbound, "\x11", 1, "key");
    at(31), CaptureDataNoted(CaptureOutbound, "\x00\x01\x01", 3, "key");
    at(32), CaptureDataNoted(CaptureInbound, "\x00\x01\x01", 3, "key");
    at(40), CaptureData(CaptureInbound, "\x1b$GOther\r", 9);
    at(41), CaptureData(CaptureOutbound, "\x1b$Pxyz\r", 7);
    at(50), CaptureEvent("session ended");
    CaptureClose();
    CaptureClock = nullptr;
    std::vector<uint8_t> data;
    {
        std::ifstream in(path, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
    }
    tavrel_test::CaseFolderRemove(folder);
    return data;
}

TEST(Playback, PlanSendsTheControllersSideAndLeavesOutKeys)
{
    std::vector<uint8_t> data = Recording();
    PlaybackPlan plan;
    ASSERT_TRUE(PlaybackLoad(data.data(), data.size(), &plan)) << plan.error;
    ASSERT_EQ(plan.send.size(), 3u);
    EXPECT_EQ(plan.send[0].time, 10000u);
    EXPECT_EQ(plan.send[0].bytes, "hello\r\n");
    EXPECT_EQ(plan.send[2].bytes, "\x1b$GOther\r");
    ASSERT_EQ(plan.expect.size(), 2u);
    EXPECT_EQ(plan.expect[1].bytes, "\x1b$Pxyz\r");
    EXPECT_EQ(plan.expect[1].time, 41000u);
    EXPECT_EQ(plan.skippedReceived, 1u);
    EXPECT_EQ(plan.skippedSent, 2u);
    ASSERT_EQ(plan.events.size(), 2u);
    EXPECT_EQ(plan.events[1].bytes, "session ended");

    // A damaged tail: what comes before it stays in the plan.
    data.resize(data.size() - 6);
    EXPECT_FALSE(PlaybackLoad(data.data(), data.size(), &plan));
    EXPECT_NE(plan.error.find("damaged"), std::string::npos);
    EXPECT_EQ(plan.send.size(), 3u);
}

std::vector<std::string> CompareAll(const PlaybackPlan &plan, const std::vector<std::string> &pieces, bool end = true)
{
    PlaybackCompare compare;
    PlaybackCompareStart(&compare, &plan);
    std::vector<std::string> reports;
    for (const std::string &piece : pieces)
        PlaybackCompareBytes(&compare, reinterpret_cast<const uint8_t *>(piece.data()), piece.size(), &reports);
    if (end) PlaybackCompareEnd(&compare, &reports);
    EXPECT_EQ(std::min<size_t>(compare.differences, PlaybackReportLimit), reports.size());
    return reports;
}

TEST(Playback, TavrelsAnswersComparedWithTheRecording)
{
    std::vector<uint8_t> data = Recording();
    PlaybackPlan plan;
    ASSERT_TRUE(PlaybackLoad(data.data(), data.size(), &plan));

    EXPECT_TRUE(CompareAll(plan, {"\x1b$Pabc\r\x1b$Pxyz\r"}).empty());
    EXPECT_TRUE(CompareAll(plan, {"\x1b$P", "abc\r\x1b", "$Pxyz", "\r"}).empty());

    std::vector<std::string> reports = CompareAll(plan, {"\x1b$Pabd\r", "\x1b$Pxyz\r"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Tavrel's answer differs from the recording at 0.021000 s: recorded \"\\e$Pabc\\r\", now "
                          "\"\\e$Pabd\\r\"");

    reports = CompareAll(plan, {"\x1b$Pabc\r"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Tavrel did not send what the recording has from 0.041000 s on (1 packets): "
                          "\"\\e$Pxyz\\r\"");

    reports = CompareAll(plan, {"\x1b$Pabc\r\x1b$Pxyz\r", "k\x01"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Tavrel sent more than the recording: \"k\\x01\"");

    // Endless differences: counted, shown up to the limit.
    std::vector<std::string> many(200, "zz");
    reports = CompareAll(plan, many, false);
    EXPECT_EQ(reports.size(), PlaybackReportLimit);
    EXPECT_EQ(reports.back(), "further differences are counted, not shown");
}

}  // namespace
