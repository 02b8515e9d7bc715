// The Telnet and COM port option codec of network serial ports: data with
// 0xFF doubled both ways, the answers to the server's requests, the line
// settings and the server's answers to them, and what a misbehaving server
// sends (bounded, dropped, noted).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SerialSupport.h"
#include "ZemriSub/TelnetCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A codec after the opening, as a client that has sent its requests.
struct Session {
    // Each Session owns its codec state, so the test cases in a loop never share negotiation
    // history.
    TelnetState state;
    Bytes sent;  // everything the client had to send, in order
    // A fixed clock that every call passes; time-out checks add TelnetAnswerMs to it.
    uint32_t now = 5000;

    // TelnetStart writes the opening requests, which are three 3-byte commands (9 bytes), so sent
    // never starts empty.
    Session()
    {
        uint8_t out[64];
        int32_t length = TelnetStart(&state, out, now);
        sent.assign(out, out + length);
    }

    // Before the server agrees to the COM port option, TelnetSetLine returns no bytes and keeps
    // the settings; the settings test checks that sent is still 9 bytes.
    void SetLine(uint32_t baud, uint8_t stopBits, uint8_t parityEnabled, uint8_t even)
    {
        uint8_t out[64];
        int32_t length = TelnetSetLine(&state, baud, stopBits, parityEnabled, even, out, now);
        sent.insert(sent.end(), out, out + length);
    }

    // Feeds the server's bytes in pieces of `piece`; returns the data.
    Bytes Receive(const Bytes &in, size_t piece = 1 << 20)
    {
        Bytes data;
        for (size_t at = 0; at < in.size(); at += piece) {
            size_t count = std::min(piece, in.size() - at);
            // Data out can never be longer than the bytes in, so a buffer of count bytes is
            // enough.
            Bytes out(count);
            // 4 * count + 64 is the reply room this harness grants; the checks below fail if the
            // codec claims more.
            Bytes reply(4 * count + 64);
            // Preset to -1 so that a call which never sets the reply length fails the EXPECT_GE
            // below.
            int32_t replyLength = -1;
            int32_t length = TelnetReceive(&state, in.data() + at, static_cast<int32_t>(count), out.data(),
                                           reply.data(), &replyLength, now);
            EXPECT_GE(length, 0);
            EXPECT_LE(length, static_cast<int32_t>(count));
            EXPECT_GE(replyLength, 0);
            EXPECT_LE(replyLength, static_cast<int32_t>(4 * count + 64));
            data.insert(data.end(), out.begin(), out.begin() + length);
            sent.insert(sent.end(), reply.begin(), reply.begin() + replyLength);
        }
        return data;
    }
};

Bytes Command(uint8_t verb, uint8_t option) { return {TelnetIac, verb, option}; }

Bytes Answer(uint8_t code, Bytes value) { return ComPortAnswer(code, value); }

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The server's answers to every setting of 9600 baud, 1 stop bit, no parity.
Bytes AllAnswers()
{
    // The three SetControl answers (1, 8, 11) echo the three control commands that a line setting
    // sends, in the same order.
    return Join({Answer(ComPortSetBaudRate, {0, 0, 0x25, 0x80}), Answer(ComPortSetDataSize, {8}),
                 Answer(ComPortSetParity, {1}), Answer(ComPortSetStopSize, {1}), Answer(ComPortSetControl, {1}),
                 Answer(ComPortSetControl, {8}), Answer(ComPortSetControl, {11})});
}

TEST(TelnetCodec, DataKeepsEveryByteValueAndLosesEveryCommand)
{
    Bytes every;
    for (int i = 0; i < 256; ++i) every.push_back(static_cast<uint8_t>(i));
    // Only 0xFF is doubled, so 256 distinct values escape to 257 bytes, and the doubled 0xFF sits
    // at the end.
    Bytes escaped(512);
    int32_t used = 0;
    int32_t length = TelnetEscape(every.data(), 256, escaped.data(), 512, &used);
    ASSERT_EQ(used, 256);
    ASSERT_EQ(length, 257);
    escaped.resize(static_cast<size_t>(length));
    EXPECT_EQ(escaped[255], 0xFF);
    EXPECT_EQ(escaped[256], 0xFF);
    // Commands between the data, split at every place the network may split them.
    Bytes stream = Join({Bytes(escaped.begin(), escaped.begin() + 100), Command(TelnetWill, TelnetOptionBinary),
                         Answer(ComPortNotifyModemState, {0x10}), {TelnetIac, 241 /* NOP */},
                         Bytes(escaped.begin() + 100, escaped.end())});
    // Each piece size gets a fresh Session, so a command split across calls must be carried in the
    // state between TelnetReceive calls.
    for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), stream.size()}) {
        Session session;
        EXPECT_EQ(session.Receive(stream, piece), every) << "pieces of " << piece;
        EXPECT_FALSE(TelnetInCommand(&session.state));
        // The modem-state notification inside the stream still updates the state, even though none
        // of its bytes reach the data.
        EXPECT_EQ(session.state.modemState, 0x10);
    }
}

TEST(TelnetCodec, EscapeTakesOnlyWhatFitsWhole)
{
    const uint8_t in[] = {'a', 0xFF, 'b'};
    uint8_t out[8];
    int32_t used = -1;
    // With room 2, 'a' takes one byte and the doubled 0xFF needs two more, so only 'a' is used.
    // With room 3, 'a' and FF FF fit and 'b' does not.
    EXPECT_EQ(TelnetEscape(in, 3, out, 2, &used), 1);  // the doubled 0xFF does not fit after 'a'
    EXPECT_EQ(used, 1);
    EXPECT_EQ(TelnetEscape(in, 3, out, 3, &used), 3);
    EXPECT_EQ(used, 2);
}

struct OptionCase {
    const char *what;
    Bytes server;
    Bytes answer;
};

TEST(TelnetCodec, AnswersEachRequestOnceAndOnlyWhenItChangesSomething)
{
    const OptionCase cases[] = {
        {"binary agreed, as asked", Join({Command(TelnetDo, TelnetOptionBinary), Command(TelnetWill, TelnetOptionBinary)}),
         {}},
        {"go-ahead suppressed", Command(TelnetWill, TelnetOptionSuppressGoAhead),
         Command(TelnetDo, TelnetOptionSuppressGoAhead)},
        {"echo refused", Command(TelnetWill, TelnetOptionEcho), Command(TelnetDont, TelnetOptionEcho)},
        {"terminal type refused", Command(TelnetDo, 24), Command(TelnetWont, 24)},
        {"a repeated WILL answered once",
         Join({Command(TelnetWill, TelnetOptionSuppressGoAhead), Command(TelnetWill, TelnetOptionSuppressGoAhead)}),
         Command(TelnetDo, TelnetOptionSuppressGoAhead)},
        {"binary switched off after agreeing",
         Join({Command(TelnetWill, TelnetOptionBinary), Command(TelnetWont, TelnetOptionBinary)}),
         Command(TelnetDont, TelnetOptionBinary)},
        {"a DONT of what is off needs no answer", Command(TelnetDont, 24), {}},
    };
    for (const OptionCase &c : cases) {
        Session session;
        // Only the bytes after the 9-byte opening are compared, so each case sees just its own
        // replies.
        size_t opening = session.sent.size();
        EXPECT_TRUE(session.Receive(c.server).empty()) << c.what;
        EXPECT_EQ(Bytes(session.sent.begin() + static_cast<long>(opening), session.sent.end()), c.answer) << c.what;
        // Ordinary negotiation, refusals included, must raise no fault.
        EXPECT_EQ(TelnetTakeFaults(&session.state), 0u) << c.what;
    }
}

TEST(TelnetCodec, OpeningAsksForBinaryAndTheComPortOption)
{
    Session session;
    EXPECT_EQ(session.sent, Join({Command(TelnetWill, TelnetOptionBinary), Command(TelnetDo, TelnetOptionBinary),
                                  Command(TelnetWill, TelnetOptionComPort)}));
}

struct LineCase {
    uint32_t baud;
    uint8_t stopBits, parityEnabled, even;
    Bytes speed;  // the speed's value as sent, 0xFF doubled
    uint8_t parity, stop;
};

TEST(TelnetCodec, SettingsGoOutOnceTheServerTakesTheOption)
{
    // Parity and stop codes come from the arguments. Even parity gives 3, odd gives 2, none gives
    // 1; stop argument 0 gives stop code 2. 0x1FFFF is sent as 00 01 FF FF with each FF doubled, 6
    // bytes in all.
    const LineCase cases[] = {
        {9600, 1, 0, 0, {0, 0, 0x25, 0x80}, 1, 1},
        {115200, 2, 1, 1, {0, 1, 0xC2, 0}, 3, 2},
        {0x1FFFF, 0, 1, 0, {0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, 2, 2},
    };
    for (const LineCase &c : cases) {
        Session session;
        session.SetLine(c.baud, c.stopBits, c.parityEnabled, c.even);
        size_t before = session.sent.size();
        EXPECT_EQ(before, 9u) << "nothing before the server agrees";
        // The server's DO for the option releases the held settings in one burst: speed, data
        // size, parity, stop size and three control commands.
        session.Receive(Command(TelnetDo, TelnetOptionComPort));
        Bytes expected = {TelnetIac, TelnetSb, TelnetOptionComPort, ComPortSetBaudRate};
        expected.insert(expected.end(), c.speed.begin(), c.speed.end());
        expected.insert(expected.end(), {TelnetIac, TelnetSe});
        auto setting = [&](uint8_t code, uint8_t value) {
            expected.insert(expected.end(), {TelnetIac, TelnetSb, TelnetOptionComPort, code, value, TelnetIac, TelnetSe});
        };
        setting(ComPortSetDataSize, 8);
        setting(ComPortSetParity, c.parity);
        setting(ComPortSetStopSize, c.stop);
        setting(ComPortSetControl, 1);
        setting(ComPortSetControl, 8);
        setting(ComPortSetControl, 11);
        EXPECT_EQ(Bytes(session.sent.begin() + static_cast<long>(before), session.sent.end()), expected) << c.baud;
        // Set again once the option is on: out at once.
        size_t again = session.sent.size();
        // Once the option is agreed, a new setting goes out in the same call and has the same
        // length as the first burst.
        session.SetLine(c.baud, c.stopBits, c.parityEnabled, c.even);
        EXPECT_EQ(session.sent.size() - again, expected.size()) << c.baud;
    }
}

TEST(TelnetCodec, UnansweredAndRefusedSettingsAreToldOnceEach)
{
    Session session;
    session.SetLine(9600, 1, 0, 0);
    session.Receive(Command(TelnetDo, TelnetOptionComPort));
    // A server on a pty: all answered but DTR; the speed answered with another.
    Bytes answers = AllAnswers();
    // The speed is answered as 4800, not the 9600 that was asked for, and control value 8 gets no
    // answer.
    Bytes noDtr = Join({Answer(ComPortSetBaudRate, {0, 0, 0x12, 0xC0}), Answer(ComPortSetDataSize, {8}),
                        Answer(ComPortSetParity, {1}), Answer(ComPortSetStopSize, {1}),
                        Answer(ComPortSetControl, {1}), Answer(ComPortSetControl, {11})});
    session.Receive(noDtr);
    EXPECT_EQ(TelnetTakeRefused(&session.state), uint32_t(TelnetSettingSpeed));
    // A refusal is reported once; a second take returns 0.
    EXPECT_EQ(TelnetTakeRefused(&session.state), 0u);
    EXPECT_EQ(session.state.answeredValue[0], 4800u);
    // An unanswered setting becomes overdue at exactly now + TelnetAnswerMs and not one
    // millisecond sooner; after that it is not reported again.
    EXPECT_EQ(TelnetTakeOverdue(&session.state, session.now + TelnetAnswerMs - 1), 0u);
    EXPECT_EQ(TelnetTakeOverdue(&session.state, session.now + TelnetAnswerMs), uint32_t(TelnetSettingDtrOn));
    EXPECT_EQ(TelnetTakeOverdue(&session.state, session.now + 5 * TelnetAnswerMs), 0u);
    EXPECT_EQ(TelnetTakeFaults(&session.state), 0u);
    char text[32];
    TelnetSettingText(&session.state, TelnetSettingDtrOn, text, sizeof text);
    EXPECT_STREQ(text, "DTR on");
    TelnetSettingText(&session.state, TelnetSettingSpeed, text, sizeof text);
    // The text names the speed that was requested (9600), not the one that was answered.
    EXPECT_STREQ(text, "speed 9600");

    Session good;
    good.SetLine(9600, 1, 0, 0);
    // The agreement and all the answers arrive in a single Receive, so the settings and their
    // answers pass through one call.
    good.Receive(Join({Command(TelnetDo, TelnetOptionComPort), answers}));
    EXPECT_EQ(TelnetTakeRefused(&good.state), 0u);
    EXPECT_EQ(TelnetTakeOverdue(&good.state, good.now + 10 * TelnetAnswerMs), 0u);
}

TEST(TelnetCodec, ServerWithoutTheOptionIsNotedOnce)
{
    // Both an explicit DONT and no reply at all lead to one TelnetFaultComPortRefused, taken after
    // TelnetAnswerMs. Nothing is overdue, because no setting was ever sent.
    for (bool refuses : {true, false}) {
        Session session;
        session.SetLine(9600, 2, 0, 0);
        if (refuses) session.Receive(Command(TelnetDont, TelnetOptionComPort));
        uint32_t late = TelnetTakeOverdue(&session.state, session.now + TelnetAnswerMs);
        EXPECT_EQ(late, 0u) << "nothing was sent to be late";
        EXPECT_EQ(TelnetTakeFaults(&session.state), uint32_t(TelnetFaultComPortRefused)) << refuses;
        TelnetTakeOverdue(&session.state, session.now + 2 * TelnetAnswerMs);
        EXPECT_EQ(TelnetTakeFaults(&session.state), 0u) << refuses;
    }
}

TEST(TelnetCodec, LineAndModemStateReachThePort)
{
    Session session;
    session.Receive(Join({Answer(ComPortNotifyLineState, {0x10 | 0x08 | 0x60}), Answer(ComPortNotifyModemState, {0x30})}));
    // Of the notified line-state bits, only 0x18 comes back from TelnetTakeLineErrors, and taking
    // clears it.
    EXPECT_EQ(TelnetTakeLineErrors(&session.state), 0x18);
    EXPECT_EQ(TelnetTakeLineErrors(&session.state), 0);
    EXPECT_EQ(session.state.modemState, 0x30);
}

struct FaultCase {
    const char *what;
    Bytes server;
    Bytes data;
    uint32_t faults;
};

TEST(TelnetCodec, MisbehavingServerIsBoundedAndKeptOffTheData)
{
    // A 100000-byte subnegotiation is dropped as too long, but the data after its IAC SE still
    // gets through.
    Bytes longSub = {TelnetIac, TelnetSb, TelnetOptionComPort};
    longSub.insert(longSub.end(), 100000, 'x');
    longSub.insert(longSub.end(), {TelnetIac, TelnetSe, 'o', 'k'});
    Bytes endless;
    // 5000 WILL/WONT pairs would each call for a reply; the check below caps the replies at three
    // bytes times TelnetRequestLimit.
    for (int i = 0; i < 5000; ++i) {
        Bytes pair = Join({Command(TelnetWill, TelnetOptionSuppressGoAhead), Command(TelnetWont, TelnetOptionSuppressGoAhead)});
        endless.insert(endless.end(), pair.begin(), pair.end());
    }
    endless.push_back('z');
    // In each case the stray bytes are dropped and the data around them is kept; for example, IAC
    // before 'B' loses both bytes and leaves "ac".
    const FaultCase cases[] = {
        {"subnegotiation far past the limit", longSub, {'o', 'k'}, TelnetFaultLongSubnegotiation},
        {"IAC before a plain byte", {'a', TelnetIac, 'B', 'c'}, {'a', 'c'}, TelnetFaultMalformed},
        {"a command inside a subnegotiation",
         {TelnetIac, TelnetSb, TelnetOptionComPort, 106, TelnetIac, TelnetWill, 3, 'd'}, {'d'}, TelnetFaultMalformed},
        {"a short answer", Join({Answer(ComPortSetBaudRate, {0, 1}), {'e'}}), {'e'}, TelnetFaultMalformed},
        {"endless negotiation", endless, {'z'}, TelnetFaultEndless},
    };
    for (const FaultCase &c : cases) {
        // Piece size 1 splits every command, and 4096 takes most cases in one or a few calls; the
        // outcome must be the same.
        for (size_t piece : {size_t(1), size_t(4096)}) {
            Session session;
            size_t opening = session.sent.size();
            EXPECT_EQ(session.Receive(c.server, piece), c.data) << c.what;
            EXPECT_EQ(TelnetTakeFaults(&session.state), c.faults) << c.what;
            EXPECT_LE(session.sent.size() - opening, size_t(3 * TelnetRequestLimit)) << c.what;
            // After each bad sequence the codec must be back to plain data, not stuck inside a
            // command.
            EXPECT_FALSE(TelnetInCommand(&session.state)) << c.what;
        }
    }
    // Closed in the middle of a command: the codec says so.
    Session cut;
    // The stream stops after IAC SB and the option byte, so the codec is left inside a
    // subnegotiation.
    cut.Receive({'a', TelnetIac, TelnetSb, TelnetOptionComPort});
    EXPECT_TRUE(TelnetInCommand(&cut.state));
}

}  // namespace
