// The modbus library: frames cut from the line, decoded, paired and counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libGeneric/Modbus.h"
#include "support/ModbusCrc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes the left operand by value and appends the right, so frames can be chained into one stretch
// of line.
Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Uppercase hex pairs separated by single spaces. The 4-byte buffer holds a space, two digits and
// the terminator; a count of zero gives an empty string.
std::string Hex(const uint8_t *bytes, int32_t count)
{
    std::string text;
    char pair[4];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%s%02X", i ? " " : "", bytes[i]);
        text += pair;
    }
    return text;
}

// What the framer gave: each frame as hex, "!" after one whose CRC fails.
struct Cut {
    // One entry per frame delivered, in the order the framer gave them.
    std::vector<std::string> frames;
    // The arrival time in microseconds of each byte of the frame at the same index.
    std::vector<std::vector<uint32_t>> times;
};

// Framer callback; the context must point to a Cut.
void Collect(const ModbusFrame *frame, void *context)
{
    Cut *cut = static_cast<Cut *>(context);
    cut->frames.push_back(Hex(frame->Bytes, frame->Count) + (frame->Good ? "" : " !"));
    cut->times.emplace_back(frame->Times, frame->Times + frame->Count);
}

// WithCrc appends the two CRC bytes, low byte first, as the hex in the comments shows.
const Bytes ReadCoils = WithCrc({0x01, 0x01, 0x00, 0x00, 0x00, 0x08});       // 01 01 00 00 00 08 3D CC
const Bytes CoilsAnswer = WithCrc({0x01, 0x01, 0x01, 0xAA});                  // 01 01 01 AA D1 F7
const Bytes ReadRegisters = WithCrc({0x11, 0x03, 0x00, 0x6B, 0x00, 0x03});
const Bytes RegistersAnswer = WithCrc({0x11, 0x03, 0x06, 0x02, 0x2B, 0x00, 0x00, 0x00, 0x64});
// Function 0x83 is read holding registers (0x03) with the exception bit set, carrying exception
// code 02.
const Bytes Exception = WithCrc({0x01, 0x83, 0x02});
const Bytes WriteRegisters = WithCrc({0x01, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02});
const Bytes WriteAnswer = WithCrc({0x01, 0x10, 0x00, 0x01, 0x00, 0x02});
// Read device identification answer: MEI type 0E, code 01, conformity 01, no more to follow, next
// object 00, then 2 objects: 00 holding "ABC" and 01 holding "X".
const Bytes DeviceIdAnswer =
    WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x03, 'A', 'B', 'C', 0x01, 0x01, 'X'});

// Each case gives the first bytes of a frame and the full request and response lengths, CRC
// included. Zero means more bytes are needed, e.g. 0x10 needs its byte count, 4, before a request
// is 7 + 4 + 2 = 13 bytes. -1 means no such frame: an unknown function, an exception read as a
// request, a MEI type other than 0E, or a length over ModbusFrameLimit.
TEST(ModbusFrameLengths, FollowTheFunctionCode)
{
    const struct {
        Bytes head;
        int32_t request, response;
    } cases[] = {
        {{0x01}, 0, 0},
        {{0x01, 0x03}, 8, 0},
        {{0x01, 0x03, 0x06}, 8, 11},
        {{0x01, 0x05}, 8, 8},
        {{0x01, 0x07}, 4, 5},
        {{0x01, 0x83}, -1, 5},
        {{0x01, 0x10, 0, 1, 0, 2}, 0, 8},
        {{0x01, 0x10, 0, 1, 0, 2, 4}, 13, 8},
        {{0x01, 0x11, 0x05}, 4, 10},
        {{0x01, 0x16}, 10, 10},
        {{0x01, 0x17, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x02}, 15, 9},
        {{0x01, 0x2B, 0x0E}, 7, 0},
        {{0x01, 0x2B, 0x0D}, -1, -1},
        {{0x01, 0x42}, -1, -1},
        {{0x01, 0x18, 0x01, 0x00}, 6, 262 > ModbusFrameLimit ? -1 : 262},
    };
    for (const auto &c : cases) {
        int32_t request, response;
        ModbusFrameLengths(c.head.data(), static_cast<int32_t>(c.head.size()), &request, &response);
        EXPECT_EQ(request, c.request) << Hex(c.head.data(), static_cast<int32_t>(c.head.size()));
        EXPECT_EQ(response, c.response) << Hex(c.head.data(), static_cast<int32_t>(c.head.size()));
    }
    int32_t request, response;
    // The identification answer can only be sized by walking its objects, so the whole frame is
    // passed and its size must come back.
    ModbusFrameLengths(DeviceIdAnswer.data(), static_cast<int32_t>(DeviceIdAnswer.size()), &request, &response);
    EXPECT_EQ(response, static_cast<int32_t>(DeviceIdAnswer.size()));
}

// The line as pieces that arrive together, with a quiet gap where a piece
// is empty; what the framer makes of it.
std::vector<std::string> Frames(const std::vector<Bytes> &pieces, uint32_t quietUs = 3000)
{
    // Started again on each call, so nothing carries over between cases.
    static ModbusFramer framer;
    ModbusFramerStart(&framer, 9600);
    Cut cut;
    // Each non-empty piece arrives 100 us after the one before. An empty piece is a quiet gap of
    // quietUs that is reported to the framer.
    uint32_t time = 1000;
    for (const Bytes &piece : pieces) {
        time += piece.empty() ? quietUs : 100;
        if (piece.empty()) ModbusFramerQuiet(&framer, time, Collect, &cut);
        else ModbusFramerPush(&framer, piece.data(), static_cast<int32_t>(piece.size()), time, Collect, &cut);
    }
    // Hands over whatever the framer still holds when the line ends.
    ModbusFramerFlush(&framer, Collect, &cut);
    return cut.frames;
}

std::string Hex(const Bytes &bytes) { return Hex(bytes.data(), static_cast<int32_t>(bytes.size())); }

TEST(ModbusFramer, CutsGoodFramesThatCameWithoutAPause)
{
    EXPECT_EQ(Hex(ReadCoils), "01 01 00 00 00 08 3D CC");
    EXPECT_EQ(Hex(CoilsAnswer), "01 01 01 AA D1 F7");
    Bytes noise = {0x5A, 0x00, 0x13};
    // A frame led by the prefix mark and one more byte must come out as one good frame that keeps
    // the prefix.
    Bytes prefixed = Bytes{ModbusPrefixMark, 0x07} + ReadRegisters;
    Bytes bad = ReadCoils;
    // One flipped bit breaks the CRC but keeps the length, so the next frame must still be found
    // after it.
    bad[3] ^= 0x40;
    const struct {
        const char *what;
        std::vector<Bytes> pieces;
        std::vector<std::string> frames;
    } cases[] = {
        {"request and answer in one read", {ReadCoils + CoilsAnswer}, {Hex(ReadCoils), Hex(CoilsAnswer)}},
        {"request, exception, request, answer",
         {ReadCoils + Exception + ReadRegisters + RegistersAnswer},
         {Hex(ReadCoils), Hex(Exception), Hex(ReadRegisters), Hex(RegistersAnswer)}},
        {"pieces that make one frame", {{0x11, 0x03}, {0x00, 0x6B, 0x00}, {0x03, ReadRegisters[6]},
                                        {ReadRegisters[7]}}, {Hex(ReadRegisters)}},
        {"pieces apart that make a good frame", {{0x11, 0x03, 0x00}, {}, {0x6B, 0x00, 0x03}, {},
                                                {ReadRegisters[6], ReadRegisters[7]}}, {Hex(ReadRegisters)}},
        {"pieces apart that make no good frame", {{0x11, 0x03, 0x00}, {}, ReadCoils},
         {"11 03 00 !", Hex(ReadCoils)}},
        {"a piece after the quiet ends its frame", {{0x11, 0x03}, {}, {0x00, 0x6B, 0x00, 0x03, 0x00, 0x00}},
         {"11 03 !", "00 6B 00 03 00 00 !"}},
        {"write request and its answer", {WriteRegisters + WriteAnswer}, {Hex(WriteRegisters), Hex(WriteAnswer)}},
        {"device identification answer", {ReadCoils + DeviceIdAnswer}, {Hex(ReadCoils), Hex(DeviceIdAnswer)}},
        {"noise before a frame", {noise + ReadCoils}, {"5A 00 13 !", Hex(ReadCoils)}},
        {"noise after a frame", {ReadCoils + noise}, {Hex(ReadCoils), "5A 00 13 !"}},
        {"a damaged frame before a good one", {bad + CoilsAnswer}, {Hex(bad) + " !", Hex(CoilsAnswer)}},
        {"a frame with the prefix", {prefixed + CoilsAnswer}, {Hex(prefixed), Hex(CoilsAnswer)}},
        {"a stray byte", {{0x33}}, {"33 !"}},
        {"the prefix alone", {{ModbusPrefixMark}}, {"F1 !"}},
        {"an unknown function ends where a good frame begins", {WithCrc({0x01, 0x42, 0x00}) + ReadCoils},
         {Hex(WithCrc({0x01, 0x42, 0x00})), Hex(ReadCoils)}},
        {"an unknown function ends with the quiet", {WithCrc({0x01, 0x42, 0x00}), {}, ReadCoils},
         {Hex(WithCrc({0x01, 0x42, 0x00})), Hex(ReadCoils)}},
    };
    // In these cases, bytes the framer cannot make into a good frame come out together, marked "
    // !", up to where a good frame begins or a quiet gap falls.
    for (const auto &c : cases) EXPECT_EQ(Frames(c.pieces), c.frames) << c.what;
    // A byte a read: each frame is found when its last byte comes.
    std::vector<Bytes> bytewise;
    // One byte per read: the framer must complete each frame from its known length without any
    // quiet.
    for (uint8_t b : ReadRegisters + RegistersAnswer + WriteRegisters + WriteAnswer) bytewise.push_back({b});
    EXPECT_EQ(Frames(bytewise), (std::vector<std::string>{Hex(ReadRegisters), Hex(RegistersAnswer),
                                                          Hex(WriteRegisters), Hex(WriteAnswer)}));
    // Held no longer than 20 ms and the time the missing bytes take.
    const std::vector<Bytes> apart = {{0x11, 0x03, 0x00}, {}, {0x6B, 0x00, 0x03, ReadRegisters[6], ReadRegisters[7]}};
    // With a gap of 1500 + 20000 + 5 x 1145 = 27225 us the split bytes still join into one good
    // frame. One microsecond more, and they come out as two failed frames.
    EXPECT_EQ(Frames(apart, 1500 + 20000 + 5 * 1145), std::vector<std::string>{Hex(ReadRegisters)});
    EXPECT_EQ(Frames(apart, 1500 + 20000 + 5 * 1145 + 1),
              (std::vector<std::string>{"11 03 00 !", Hex(ReadRegisters.data() + 3, 5) + " !"}));
}

TEST(ModbusFramer, ALineThatNeverPausesIsCutAtTheFrameLimit)
{
    // 300 bytes 100 us apart with no quiet and no valid frame in them.
    std::vector<Bytes> pieces(300, Bytes{0x77});
    std::vector<std::string> frames = Frames(pieces);
    ASSERT_EQ(frames.size(), 2u);
    // The first cut comes at 256 bytes: 256 hex pairs, their spaces and " !". The remaining 44
    // bytes come out when the line is flushed.
    EXPECT_EQ(frames[0].size(), 256u * 3 - 1 + 2);
    EXPECT_EQ(frames[1].size(), 44u * 3 - 1 + 2);
    // Good frames in an endless stream of them are all found.
    std::vector<Bytes> busy;
    // Back-to-back request and answer pairs with no gap: all 200 frames must come out good and in
    // order.
    for (int i = 0; i < 100; ++i) busy.push_back(ReadRegisters + RegistersAnswer);
    frames = Frames(busy);
    ASSERT_EQ(frames.size(), 200u);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], Hex(i % 2 ? RegistersAnswer : ReadRegisters));
}

TEST(ModbusFramer, TimesEachByteFromTheReadThatBroughtIt)
{
    static ModbusFramer framer;
    ModbusFramerStart(&framer, 9600);  // a character takes 1145 us
    EXPECT_EQ(framer.CharUs, 1145u);
    Cut cut;
    // Each byte's time is stepped back from the read's time by one character. The 3 bytes read at
    // 100000 get 97710, 98855 and 100000.
    ModbusFramerPush(&framer, ReadCoils.data(), 3, 100000, Collect, &cut);
    ModbusFramerPush(&framer, ReadCoils.data() + 3, 5, 110000, Collect, &cut);
    ASSERT_EQ(cut.times.size(), 1u);
    EXPECT_EQ(cut.times[0], (std::vector<uint32_t>{97710, 98855, 100000, 105420, 106565, 107710, 108855, 110000}));
    // A read whose bytes cannot all have come since the one before: none
    // is placed before the byte ahead of it.
    ModbusFramerPush(&framer, CoilsAnswer.data(), 6, 111000, Collect, &cut);
    ASSERT_EQ(cut.times.size(), 2u);
    EXPECT_EQ(cut.times[1], (std::vector<uint32_t>{110000, 110000, 110000, 110000, 110000, 111000}));
}

std::string Decoded(const Bytes &frame, bool response)
{
    char text[200];
    // The 200-byte buffer is larger than any expected line below.
    ModbusDecode(frame.data(), static_cast<int32_t>(frame.size()), response, text, sizeof text);
    return text;
}

// Slave and address are shown in decimal (0x11 is 17, 0x6B is 107) and register values as 4 hex
// digits. A single coil value of FF00 reads as on and 0000 as off. An exception names the function
// without its high bit, and adds a text for known codes only. An unknown function is shown by its
// hex code.
TEST(ModbusDecode, NamesTheFunctionAndWhatTheFrameCarries)
{
    const struct {
        Bytes frame;
        bool response;
        const char *line;
    } cases[] = {
        {ReadCoils, false, "-- slave 1 request read coils, address 0, count 8"},
        {CoilsAnswer, true, "-- slave 1 response read coils, 1 bytes: AA"},
        {WithCrc({0x01, 0x02, 0x00, 0x10, 0x00, 0x04}), false, "-- slave 1 request read discrete inputs, address 16, count 4"},
        {ReadRegisters, false, "-- slave 17 request read holding registers, address 107, count 3"},
        {RegistersAnswer, true, "-- slave 17 response read holding registers, 3 registers: 022B 0000 0064"},
        {WithCrc({0x02, 0x04, 0x02, 0xFF, 0xFE}), true, "-- slave 2 response read input registers, 1 registers: FFFE"},
        {WithCrc({0x01, 0x05, 0x00, 0xAC, 0xFF, 0x00}), false, "-- slave 1 request write single coil, address 172, on"},
        {WithCrc({0x01, 0x05, 0x00, 0xAC, 0x00, 0x00}), true, "-- slave 1 response write single coil, address 172, off"},
        {WithCrc({0x01, 0x06, 0x00, 0x01, 0x00, 0x03}), false, "-- slave 1 request write single register, address 1, value 0003"},
        {WithCrc({0x01, 0x07}), false, "-- slave 1 request read exception status"},
        {WithCrc({0x01, 0x07, 0x6D}), true, "-- slave 1 response read exception status, status 6D"},
        {WithCrc({0x01, 0x08, 0x00, 0x00, 0xA5, 0x37}), false, "-- slave 1 request diagnostics, sub-function 0000, data A537"},
        {WithCrc({0x01, 0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01}), false,
         "-- slave 1 request write multiple coils, address 19, count 10, 2 bytes: CD 01"},
        {WriteRegisters, false, "-- slave 1 request write multiple registers, address 1, count 2: 000A 0102"},
        {WriteAnswer, true, "-- slave 1 response write multiple registers, address 1, count 2"},
        {WithCrc({0x01, 0x11}), false, "-- slave 1 request report server id"},
        {WithCrc({0x01, 0x11, 0x02, 0x42, 0xFF}), true, "-- slave 1 response report server id, 2 bytes: 42 FF"},
        {WithCrc({0x01, 0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25}), false,
         "-- slave 1 request mask write register, address 4, and 00F2, or 0025"},
        {WithCrc({0x01, 0x17, 0x00, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00, 0x01, 0x02, 0x00, 0xFF}), false,
         "-- slave 1 request read/write multiple registers, read address 3 count 6, write address 14 count 1: 00FF"},
        {WithCrc({0x01, 0x2B, 0x0E, 0x01, 0x00}), false,
         "-- slave 1 request encapsulated interface read device identification, code 1, object 0"},
        {DeviceIdAnswer, true,
         "-- slave 1 response encapsulated interface read device identification, code 1, conformity 01, 2 objects"},
        {Exception, true, "-- slave 1 response read holding registers, exception 02 illegal data address"},
        {WithCrc({0x01, 0x90, 0x0B}), true,
         "-- slave 1 response write multiple registers, exception 0B gateway target device failed to respond"},
        {WithCrc({0x01, 0x81, 0x0C}), true, "-- slave 1 response read coils, exception 0C"},
        {WithCrc({0x05, 0x42, 0x01}), false, "-- slave 5 request function 42"},
        {WithCrc({0x05, 0xC2, 0x01}), true, "-- slave 5 response function 42, exception 01 illegal function"},
        // Counts that claim more than the frame has show what is there.
        {WithCrc({0x01, 0x03, 0xF0, 0x12, 0x34}), true, "-- slave 1 response read holding registers, 120 registers: 1234"},
        {WithCrc({0x01, 0x03, 0x14, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10}), true,
         "-- slave 1 response read holding registers, 10 registers: 0001 0002 0003 0004 0005 0006 0007 0008 ..."},
    };
    for (const auto &c : cases) EXPECT_EQ(Decoded(c.frame, c.response), c.line) << Hex(c.frame);
    // 12 bytes hold "-- slave..." and its terminator, so a line that does not fit is cut short and
    // ends in "...".
    char small[12];
    ModbusDecode(ReadCoils.data(), static_cast<int32_t>(ReadCoils.size()), false, small, sizeof small);
    EXPECT_EQ(std::string(small), "-- slave...");
}

// The analyser's lines for a line played with times.
struct Played {
    // Each Played holds its own analyser and framer, plus every line written during a run.
    ModbusAnalyser analyser;
    ModbusFramer framer;
    std::vector<std::string> lines;
};

// Analyser callback; the context must point to a Played.
void Line(const char *line, void *context) { static_cast<Played *>(context)->lines.push_back(line); }

void Analyse(const ModbusFrame *frame, void *context)
{
    Played *played = static_cast<Played *>(context);
    // The frame's hex goes in brackets before the analyser's own lines for it, which is why the
    // expected lists interleave the two.
    played->lines.push_back("[" + Hex(frame->Bytes, frame->Count) + "]");
    ModbusAnalyseFrame(&played->analyser, frame);
}

// Every piece arrives whole at its time in microseconds (the speed set to 0
// takes no character time off).
Played *Play(const std::vector<std::pair<uint32_t, Bytes>> &line, uint32_t noReplyMs = 100, uint32_t baud = 0)
{
    // Static and cleared on each call, so the returned pointer stays valid only until the next
    // Play.
    static Played played;
    played.lines.clear();
    ModbusAnalyserStart(&played.analyser, baud, noReplyMs, Line, &played);
    ModbusFramerStart(&played.framer, baud);
    for (const auto &[time, bytes] : line) {
        if (bytes.empty()) {
            // An empty entry only moves the analyser's clock on, which lets waiting requests run
            // out.
            ModbusAnalyseTime(&played.analyser, time);
            continue;
        }
        ModbusFramerPush(&played.framer, bytes.data(), static_cast<int32_t>(bytes.size()), time, Analyse, &played);
        // Flushing after every piece makes each piece a frame of its own, even one that cannot
        // pass its CRC.
        ModbusFramerFlush(&played.framer, Analyse, &played);
    }
    return &played;
}

TEST(ModbusAnalyser, PairsAnswersWithRequestsAndTimesThem)
{
    // With speed 0, a reply time is simply the answer's time minus the request's. 15000 - 10000
    // gives 5.000 ms, and 70250 - 50000 gives 20.250 ms.
    Played *played = Play({
        {10000, ReadCoils},
        {15000, CoilsAnswer},
        {50000, ReadRegisters},
        {70250, RegistersAnswer},
        {90000, ReadCoils},
        {95001, Exception},      // an exception to a request it does not answer
        {120000, ReadRegisters},
        {500000, {}},            // no answer within 100 ms
        {600000, WriteRegisters},
        {600100, WriteAnswer},   // too close after its request
    });
    // The exception is for read holding registers while slave 1 waits on read coils, so it gets no
    // "after" time and the read coils stays waiting. At 500000 both open requests have waited over
    // 100 ms and end as no reply.
    const std::vector<std::string> expected = {
        "[" + Hex(ReadCoils) + "]",
        "-- slave 1 request read coils, address 0, count 8",
        "[" + Hex(CoilsAnswer) + "]",
        "-- slave 1 response read coils, 1 bytes: AA, after 5.000 ms",
        "[" + Hex(ReadRegisters) + "]",
        "-- slave 17 request read holding registers, address 107, count 3",
        "[" + Hex(RegistersAnswer) + "]",
        "-- slave 17 response read holding registers, 3 registers: 022B 0000 0064, after 20.250 ms",
        "[" + Hex(ReadCoils) + "]",
        "-- slave 1 request read coils, address 0, count 8",
        "[" + Hex(Exception) + "]",
        "-- slave 1 response read holding registers, exception 02 illegal data address",
        "[" + Hex(ReadRegisters) + "]",
        "-- slave 17 request read holding registers, address 107, count 3",
        "-- slave 1 no reply to read coils within 100 ms",
        "-- slave 17 no reply to read holding registers within 100 ms",
        "[" + Hex(WriteRegisters) + "]",
        "-- slave 1 request write multiple registers, address 1, count 2: 000A 0102",
        "[" + Hex(WriteAnswer) + "]",
        "-- gap before this frame 0.100 ms, under 1.750 ms (seen by this PC)",
        "-- slave 1 response write multiple registers, address 1, count 2, after 0.100 ms",
    };
    EXPECT_EQ(played->lines, expected);
    played->lines.clear();
    ModbusAnalyserTable(&played->analyser);
    // Slave 1's 3 answers include the exception, but only the two timed replies, 0.100 and 5.000
    // ms, enter the times. With two values the median shown is the upper one.
    const std::vector<std::string> table = {
        "-- slave  requests  answers  no reply  CRC errors  response ms min / median / max exceptions",
        "--     1         3        3         1           0  0.100 / 5.000 / 5.000         02 x1",
        "--    17         2        1         1           0  20.250 / 20.250 / 20.250      -",
    };
    EXPECT_EQ(played->lines, table);
}

TEST(ModbusAnalyser, CountsCrcErrorsAndMarksPausesAtLowSpeeds)
{
    // 9600 baud: a character is 1145 us, 3.5 of them 4007 us, 1.5 of them
    // 1717 us.
    Bytes bad = CoilsAnswer;
    // Flipping the lowest bit of the data byte breaks the CRC.
    bad[3] ^= 1;
    // At 9600 baud, times are moved back by character times and the no-reply limit is 1000 ms.
    Played *played = Play({
        {10000, ReadCoils},
        {20000, {CoilsAnswer[0], CoilsAnswer[1]}},
        {25000, Bytes(CoilsAnswer.begin() + 2, CoilsAnswer.end())},
        {100000, ReadCoils},
        {120000, bad},
        {500000, {0x99}},
    }, 1000, 9600);
    // The answer cut by 5 ms of quiet is two frames that fail their CRC,
    // the second closer to the first than 3.5 characters.
    const std::vector<std::string> expected = {
        "[" + Hex(ReadCoils) + "]",
        "-- slave 1 request read coils, address 0, count 8",
        "[01 01]",
        "[01 AA D1 F7]",
        "-- gap before this frame 0.420 ms, under 4.007 ms (seen by this PC)",
        "[" + Hex(ReadCoils) + "]",
        "-- slave 1 no reply to read coils within 1000 ms",
        "-- slave 1 request read coils, address 0, count 8",
        "[" + Hex(bad) + "]",
        "[99]",
    };
    EXPECT_EQ(played->lines, expected);
    played->lines.clear();
    ModbusAnalyserTable(&played->analyser);
    ASSERT_EQ(played->lines.size(), 3u);
    // Slave 1 has 3 CRC errors: the two halves of its answer and the damaged answer. The one-byte
    // 99 frame is counted in the other row.
    EXPECT_EQ(played->lines[1], "--     1         2        0         1           3  -                             -");
    EXPECT_EQ(played->lines[2], "-- other         0        0         0           1  -                             -");

    // Inside a frame: a pause of 3 ms between two reads of its bytes.
    played = Play({}, 1000, 9600);
    static ModbusFramer framer;
    ModbusFramerStart(&framer, 9600);
    ModbusFramerPush(&framer, ReadCoils.data(), 4, 10000, Analyse, played);
    // The second read's first byte is placed at 13000 + 4 x 1145 - 3 x 1145 = 14145. After the
    // 1145 us of its character and the 10000 of the first read, the pause inside the frame is 3000
    // us.
    ModbusFramerPush(&framer, ReadCoils.data() + 4, 4, 10000 + 3000 + 4 * 1145, Analyse, played);
    EXPECT_EQ(played->lines, (std::vector<std::string>{"[" + Hex(ReadCoils) + "]",
                                                       "-- pause inside this frame 3.000 ms, over 1.717 ms (seen by this PC)",
                                                       "-- slave 1 request read coils, address 0, count 8"}));
}

TEST(ModbusAnalyser, StaysWithinItsLimits)
{
    // A no-reply limit beyond what the clock measures is an hour.
    static ModbusAnalyser limited;
    // 4294968 ms is 4294968000 us, past the 4294967295 a 32-bit microsecond count holds, so the
    // limit is held at one hour.
    ModbusAnalyserStart(&limited, 9600, 4294968, Line, nullptr);
    EXPECT_EQ(limited.NoReplyUs, 3600000000u);
    // A limit of zero becomes one second.
    ModbusAnalyserStart(&limited, 9600, 0, Line, nullptr);
    EXPECT_EQ(limited.NoReplyUs, 1000000u);

    // Requests to more slaves than the table has rows and than may wait:
    // the rest count as others, the oldest waits end as no reply.
    std::vector<std::pair<uint32_t, Bytes>> line;
    // One request per slave, 10 ms apart, with a 60 s limit, so no wait runs out on time. Any
    // no-reply line can only come from the limit on waiting requests.
    for (uint32_t slave = 1; slave <= 60; ++slave)
        line.push_back({slave * 10000, WithCrc({static_cast<uint8_t>(slave), 0x03, 0x00, 0x00, 0x00, 0x01})});
    Played *played = Play(line, 60000);
    // The table stops at ModbusSlaveLimit rows, and requests from later slaves are counted under
    // Others.
    EXPECT_EQ(played->analyser.RowCount, ModbusSlaveLimit);
    EXPECT_LE(played->analyser.WaitingCount, ModbusPendingLimit);
    EXPECT_EQ(played->analyser.Others.Requests, 60u - ModbusSlaveLimit);
    int noReplies = 0;
    for (const std::string &l : played->lines) noReplies += l.find("no reply") != std::string::npos;
    // Each request over ModbusPendingLimit pushes out the oldest wait, and each of those ends in
    // one no-reply line.
    EXPECT_EQ(noReplies, 60 - ModbusPendingLimit);
}

}  // namespace
