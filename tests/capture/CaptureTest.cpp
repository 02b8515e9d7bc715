// Session recordings: what the writer puts in a capture file comes back
// from the reader packet for packet (times, directions, bytes, comments,
// the interface's name and description); recordings written elsewhere (the
// other byte order, other time resolutions) read right; a damaged recording
// is refused where it is damaged, never read outside its bytes; a file that
// cannot be written says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "libGeneric/Capture.h"
#include "support/CaseFolder.h"

namespace fs = std::filesystem;

namespace {

// One record as the tests compare it. The comment stays empty when the reader gives none.
struct Packet {
    uint64_t time;
    CaptureDirection direction;
    std::string bytes;
    std::string comment;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every packet of a recording, and the reader's last result.
int ReadAll(const std::vector<uint8_t> &data, std::vector<Packet> *packets, CaptureReader *reader)
{
    // CaptureNext is called while it returns 1. Each record's bytes are checked to lie inside the
    // data given, so the reader never points outside its input.
    CaptureReaderStart(reader, data.data(), data.size());
    CaptureRecord record{};
    int result;
    while ((result = CaptureNext(reader, &record)) == 1) {
        EXPECT_GE(record.Bytes, data.data());
        EXPECT_LE(record.Bytes + record.Count, data.data() + data.size());
        // A record with a null Comment gets an empty comment.
        packets->push_back(Packet{record.Time, record.Direction,
                                  std::string(reinterpret_cast<const char *>(record.Bytes), record.Count),
                                  record.Comment ? std::string(record.Comment, record.CommentLength) : ""});
    }
    return result;
}

uint64_t FakeTime = 0;
// Installed as CaptureClock, so each written timestamp is FakeTime; the test moves it forward
// before each call and records it as the expected time.
uint64_t FakeClock() { return FakeTime; }

class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tavrel_test::CaseFolderMake("capture");
        CaptureClock = FakeClock;
    }
    void TearDown() override
    {
        // The capture is closed before the clock is cleared and the folder is removed, so an open
        // recording is finished before its folder goes.
        CaptureClose();
        CaptureClock = nullptr;
        tavrel_test::CaseFolderRemove(folder);
    }
    fs::path folder;
};

// A session: the events, bytes both ways of every length modulo four, and
// more than the writer's buffer holds, so that it is written in parts.
TEST_F(Capture, WhatIsWrittenReadsBackPacketForPacket)
{
    fs::path path = folder / "COM3 2026-12-13 000.pcapng";
    FakeTime = 1765584000123456ull;
    ASSERT_TRUE(CaptureCreate(path.string().c_str(), "COM3", "115200 baud, 8 data bits, no parity, 2 stop bits", 115200,
                              "Tavrel"));
    std::vector<Packet> written;
    auto data = [&](CaptureDirection direction, const std::string &bytes) {
        // Each data packet comes 1250 later, so a mix-up in record order shows as a wrong time.
        FakeTime += 1250;
        CaptureData(direction, bytes.data(), static_cast<int32_t>(bytes.size()));
        written.push_back(Packet{FakeTime, direction, bytes, ""});
    };
    auto event = [&](const std::string &text) {
        FakeTime += 7;
        CaptureEvent(text.c_str());
        written.push_back(Packet{FakeTime, CaptureNoDirection, "", text});
    };
    event("port opened");
    data(CaptureInbound, "hello\r\n");
    data(CaptureOutbound, "k");
    data(CaptureInbound, std::string("\x1b$G\0\xff", 5));
    data(CaptureOutbound, "ab");
    data(CaptureInbound, "abc");
    data(CaptureInbound, "abcd");
    // A count of zero writes no packet, so nothing is added to written.
    CaptureData(CaptureInbound, "ignored", 0);  // nothing moved: no packet
    // The lengths run from 4093 to 4132, so every length modulo 4 occurs, and directions
    // alternate.
    for (int i = 0; i < 40; ++i) data(i % 2 ? CaptureOutbound : CaptureInbound, std::string(4093 + i, char('A' + i % 26)));
    FakeTime += 3;
    // A data packet with a comment attached, read back as both bytes and comment.
    CaptureDataNoted(CaptureOutbound, "k", 1, "key");
    written.push_back(Packet{FakeTime, CaptureOutbound, "k", "key"});
    event("key command Ctrl+Q echo test started");
    // An empty event is still a record, with an empty comment.
    event("");
    CaptureClose();
    EXPECT_EQ(CaptureWriteError(), 0);

    std::vector<uint8_t> file = ReadFile(path);
    // Every block is padded to 4 bytes, so the file size is too.
    ASSERT_EQ(file.size() % 4, 0u);
    std::vector<Packet> read;
    CaptureReader reader{};
    ASSERT_EQ(ReadAll(file, &read, &reader), 0) << reader.Error;
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].time, written[i].time) << i;
        EXPECT_EQ(read[i].direction, written[i].direction) << i;
        EXPECT_EQ(read[i].bytes, written[i].bytes) << i;
        EXPECT_EQ(read[i].comment, written[i].comment) << i;
    }
    ASSERT_EQ(reader.Interfaces, 1u);
    EXPECT_EQ(std::string(reader.Name[0], reader.NameLength[0]), "COM3");
    EXPECT_EQ(std::string(reader.Description[0], reader.DescriptionLength[0]),
              "115200 baud, 8 data bits, no parity, 2 stop bits");
    // A resolution of 6 means 10^-6 seconds, which is microseconds.
    EXPECT_EQ(reader.Resolution[0], 6);
}

// Hand-made blocks, in either byte order.
struct Blocks {
    bool big;
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v)
    {
        // U16 and U32 are built from U8, so the byte order is chosen in one place.
        if (big) U8(uint8_t(v >> 8)), U8(uint8_t(v));
        else U8(uint8_t(v)), U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        if (big) U16(uint16_t(v >> 16)), U16(uint16_t(v));
        else U16(uint16_t(v)), U16(uint16_t(v >> 16));
    }
    void Block(uint32_t type, const std::vector<uint8_t> &body)
    {
        // Block layout: type, total length (12 overhead bytes plus the body), the body, then the
        // total length again as the trailer.
        U32(type);
        U32(uint32_t(12 + body.size()));
        bytes.insert(bytes.end(), body.begin(), body.end());
        U32(uint32_t(12 + body.size()));
    }
};

std::vector<uint8_t> SectionBody(bool big)
{
    Blocks b{big, {}};
    // The magic written in the chosen order tells the reader the byte order. It is followed by
    // version 1.0 and an unknown section length (0xFFFFFFFF twice).
    b.U32(0x1A2B3C4D);
    b.U16(1);
    b.U16(0);
    b.U32(0xFFFFFFFF);
    b.U32(0xFFFFFFFF);
    return b.bytes;
}

std::vector<uint8_t> InterfaceBody(bool big, uint8_t resolution)
{
    Blocks b{big, {}};
    b.U16(CaptureLinkType);
    b.U16(0);
    b.U32(0);
    // Option 9 holds one byte, the resolution, padded to 4 and followed by the end of options.
    b.U16(9);  // if_tsresol
    b.U16(1);
    b.U8(resolution), b.U8(0), b.U8(0), b.U8(0);
    b.U16(0), b.U16(0);
    return b.bytes;
}

std::vector<uint8_t> PacketBody(bool big, uint64_t stamp, const std::string &data, uint32_t flags)
{
    Blocks b{big, {}};
    // Interface 0, then the timestamp as high and low halves, then the captured and original
    // lengths.
    b.U32(0);
    b.U32(uint32_t(stamp >> 32));
    b.U32(uint32_t(stamp));
    b.U32(uint32_t(data.size()));
    b.U32(uint32_t(data.size()));
    for (char c : data) b.U8(uint8_t(c));
    while (b.bytes.size() % 4) b.U8(0);
    // Option 2 with 4 bytes of flags; the test expects flags 2 to read as CaptureOutbound.
    b.U16(2), b.U16(4), b.U32(flags);
    b.U16(0), b.U16(0);
    return b.bytes;
}

std::vector<uint8_t> Recording(bool big, uint8_t resolution, uint64_t stamp)
{
    Blocks b{big, {}};
    b.Block(0x0A0D0D0A, SectionBody(big));
    b.Block(1, InterfaceBody(big, resolution));
    b.Block(0xBAD, {1, 2, 3, 4});  // unknown blocks are stepped over
    b.Block(6, PacketBody(big, stamp, "xyz", 2));
    return b.bytes;
}

TEST(CaptureReading, ByteOrderAndTimeResolutions)
{
    struct Case {
        bool big;
        uint8_t resolution;
        uint64_t stamp;
        uint64_t micros;
    };
    // Resolution 9 divides nanoseconds by 1000; resolution 3 multiplies milliseconds by 1000;
    // 0x80|10 counts 2^-10 seconds, so 3*1024+512 is 3.5 s, 3500000. Resolutions 0 and 0x80 count
    // seconds. Resolutions 0x80|100 and 200 are expected to give 0.
    const Case cases[] = {
        {false, 6, 1234567, 1234567},     {true, 6, 1234567, 1234567},
        {true, 9, 1234567890, 1234567},   {false, 3, 1234, 1234000},
        {false, 0x80 | 10, 3 * 1024 + 512, 3500000},  // 2^-10 seconds
        {false, 0, 5, 5000000},           {false, 0x80, 2, 2000000},
        {false, 0x80 | 100, ~0ull, 0},    // nonsense resolution: no crash
        {false, 200, ~0ull, 0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> data = Recording(c.big, c.resolution, c.stamp);
        std::vector<Packet> packets;
        CaptureReader reader{};
        EXPECT_EQ(ReadAll(data, &packets, &reader), 0) << reader.Error;
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].time, c.micros) << int(c.resolution);
        EXPECT_EQ(packets[0].direction, CaptureOutbound);
        EXPECT_EQ(packets[0].bytes, "xyz");
    }
}

// Each damage is refused with a reason; what came before it was read.
TEST(CaptureReading, DamagedRecordingsAreRefusedWhereDamaged)
{
    std::vector<uint8_t> good = Recording(false, 6, 1);
    // The packet block is last, so it starts at its body size plus 12 before the end. From there,
    // +4 is its length, +8 the interface, +20 the captured length and +32 the flags option.
    size_t packetAt = good.size() - 12 - PacketBody(false, 1, "xyz", 2).size();
    struct Damage {
        const char *what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    const Damage damages[] = {
        {"no section first", 0, {1, 0, 0, 0}},
        {"bad magic", 8, {0x11, 0x22, 0x33, 0x44}},
        {"version 2", 12, {2, 0}},
        {"block longer than the file", packetAt + 4, {0, 0, 0, 0x70}},
        {"length not a multiple of four", packetAt + 4, {45, 0, 0, 0}},
        {"length below a block", packetAt + 4, {8, 0, 0, 0}},
        {"trailer differs", good.size() - 4, {0, 1, 0, 0}},
        {"captured length past the block", packetAt + 20, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"captured length a little past", packetAt + 20, {17, 0, 0, 0}},
        {"interface not described", packetAt + 8, {1, 0, 0, 0}},
        {"option past the block", packetAt + 32, {2, 0, 0xF0, 0}},
    };
    for (const Damage &d : damages) {
        std::vector<uint8_t> data = good;
        std::copy(d.bytes.begin(), d.bytes.end(), data.begin() + static_cast<long>(d.at));
        std::vector<Packet> packets;
        CaptureReader reader{};
        EXPECT_EQ(ReadAll(data, &packets, &reader), -1) << d.what;
        EXPECT_TRUE(packets.empty()) << d.what;
        EXPECT_NE(std::string(reader.Error).find("damaged recording at byte"), std::string::npos) << d.what;
    }
    // Cut anywhere: the packets before the cut, then the end or a refusal.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> data(good.begin(), good.begin() + static_cast<long>(cut));
        std::vector<Packet> packets;
        CaptureReader reader{};
        int result = ReadAll(data, &packets, &reader);
        EXPECT_TRUE(packets.empty()) << cut;
        // The clean cuts are block boundaries: empty, after the 28-byte section, at 60 after the
        // interface block, and at packetAt after the unknown block. No cut keeps the whole packet
        // block.
        bool between = cut == 0 || cut == 28 || cut == packetAt - 16 || cut == packetAt;
        EXPECT_EQ(result, between ? 0 : -1) << cut;
    }
    std::vector<Packet> packets;
    CaptureReader reader{};
    // Null data with a nonzero size ends at once with 0, without reading.
    CaptureReaderStart(&reader, nullptr, 100);
    CaptureRecord record{};
    EXPECT_EQ(CaptureNext(&reader, &record), 0);
}

TEST_F(Capture, FileThatCannotBeMadeOrWrittenSaysSo)
{
    // Creating in a folder that does not exist fails and leaves no recording open.
    EXPECT_FALSE(CaptureCreate((folder / "missing" / "x.pcapng").string().c_str(), "COM3", "", 0, ""));
    EXPECT_FALSE(CaptureIsOpen());
    CaptureData(CaptureInbound, "x", 1);  // no file: nothing happens
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
    // /dev/full opens, but its writes fail; the error shows only after a flush because the writer
    // buffers.
    ASSERT_TRUE(CaptureCreate("/dev/full", "COM3", "", 0, ""));
    EXPECT_EQ(CaptureWriteError(), 0);
    CaptureData(CaptureInbound, "x", 1);
    CaptureFlush();
    EXPECT_NE(CaptureWriteError(), 0);
    int error = CaptureWriteError();
    CaptureData(CaptureInbound, std::string(100000, 'x').c_str(), 100000);
    CaptureFlush();
    // The first error is kept; later failed writes do not replace it.
    EXPECT_EQ(CaptureWriteError(), error);
    CaptureClose();
    EXPECT_FALSE(CaptureIsOpen());
}

}  // namespace
