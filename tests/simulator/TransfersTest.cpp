// ESC F blocks, ESC C text, state-data sequences, graph lines and save-file
// sessions, each read back here by the rules Tavrel reads them with.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SimFiles.h"
#include "SimInBand.h"
#include "SimState.h"
#include "SimTestSupport.h"

namespace {

using Transfers = SimCaptureTest;

// ok is set only when the closing zero length byte is reached. A short or cut message leaves it
// false with the blocks read so far.
struct BinaryFile {
    bool ok = false;
    std::string name;
    std::string data;
    std::vector<int> blocks;
    size_t used = 0;  // bytes of the message taken
};

// ESC F: a length byte and the name, then blocks of a length byte and its
// bytes up to a length byte of 0.
BinaryFile ReadBinaryFile(const std::string &message)
{
    BinaryFile f;
    if (message.size() < 3 || message.substr(0, 2) != "\x1b" "F") return f;
    size_t at = 2;
    size_t n = static_cast<uint8_t>(message[at++]);
    // The name length is one byte, so a name runs to at most 255 bytes and must fit in the
    // message.
    if (at + n > message.size()) return f;
    f.name = message.substr(at, n);
    at += n;
    while (at < message.size()) {
        size_t len = static_cast<uint8_t>(message[at++]);
        if (len == 0) {
            f.ok = true;
            f.used = at;
            return f;
        }
        // A block running past the end of the message is not taken.
        if (at + len > message.size()) return f;
        f.blocks.push_back(static_cast<int>(len));
        f.data += message.substr(at, len);
        at += len;
    }
    return f;
}

// 1000 bytes in blocks of 255 gives three full blocks and 1000 - 765 = 235. A size of 0 gives only
// the closing zero byte.
TEST_F(Transfers, BinaryFileBlocksCarryTheDataWhole)
{
    struct Case {
        int size;
        int blockSize;
        std::vector<int> blocks;
    };
    const Case cases[] = {
        {0, 255, {}},
        {1, 255, {1}},
        {255, 255, {255}},
        {256, 255, {255, 1}},
        {1000, 255, {255, 255, 255, 235}},
        {5, 3, {3, 2}},
        {4, 0, {1, 1, 1, 1}},  // a block size below 1 counts as 1
    };
    for (const Case &c : cases) {
        std::string data = CalibrationRecord(c.size);
        ASSERT_EQ(static_cast<int>(data.size()), c.size);
        std::string message = BinaryFileMessage("calib.bin", data, c.blockSize);
        BinaryFile f = ReadBinaryFile(message);
        ASSERT_TRUE(f.ok) << c.size;
        EXPECT_EQ(f.used, message.size()) << "nothing after the closing length byte";
        EXPECT_EQ(f.name, "calib.bin");
        EXPECT_EQ(f.data, data);
        EXPECT_EQ(f.blocks, c.blocks) << c.size << " in blocks of " << c.blockSize;
    }
}

TEST_F(Transfers, CalibrationRecordHoldsTheAwkwardBytes)
{
    std::string data = CalibrationRecord(400);
    EXPECT_EQ(data.rfind("PONDRA CAL", 0), 0u);
    // NUL, CR, LF, ESC and 0xFF must all occur, so that the blocks are shown to carry bytes that
    // would otherwise end lines or start sequences.
    for (char awkward : {'\0', '\r', '\n', '\x1b', '\xff'}) EXPECT_NE(data.find(awkward), std::string::npos);
}

TEST_F(Transfers, BinaryFileNameIsCutAt255)
{
    // A 300-byte name cannot fit the one-byte length, so the message keeps the first 255 bytes.
    BinaryFile f = ReadBinaryFile(BinaryFileMessage(std::string(300, 'a'), "xyz"));
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.name, std::string(255, 'a'));
    EXPECT_EQ(f.data, "xyz");
}

TEST_F(Transfers, CsvFileIsNameCrTextEsc)
{
    std::string text = WeighingLogCsv(12);
    std::string message = CsvFileMessage("weighlog", text);
    EXPECT_EQ(message, "\x1b" "Cweighlog\r" + text + "\x1b");
    EXPECT_EQ(text.find('\n'), std::string::npos) << "rows end with CR alone";
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 13);
    // An ESC in the text would end it early, a CR in the name would cut it.
    EXPECT_EQ(CsvFileMessage("a\rb", "1\x1b" "2"), "\x1b" "Cab\r12\x1b");
}

// Tavrel's collection of a state sequence after ESC: "$" and at most 31
// bytes, quotes switch quoting, a byte from "@" to "~" outside quotes ends
// it; then the text between the quotes and the command letter.
struct StateCommand {
    char letter = 0;
    std::string text;
    size_t used = 0;
};

// Trace of ESC "$" followed by quote, ABC, quote, P: the quote turns quoting on, A B C do not end
// the sequence, the second quote turns it off, and P ends it. The result is text ABC, letter P and
// used 8.
StateCommand Collect(const std::string &message)
{
    StateCommand c;
    EXPECT_EQ(message.substr(0, 2), "\x1b$");
    std::string seq = "$";
    bool quoted = false;
    size_t at = 2;
    // A sequence that never reaches an unquoted end byte stops after 31 bytes.
    for (int i = 0; i < 31 && at < message.size(); ++i) {
        char b = message[at++];
        if (b == '"') quoted = !quoted;
        seq.push_back(b);
        if (b >= 0x40 && b <= 0x7E && !quoted) break;
    }
    c.used = at;
    size_t p = 1;
    if (seq[p] == '"') {
        size_t close = seq.find('"', p + 1);
        // An unclosed quote leaves letter 0 and empty text.
        if (close == std::string::npos) return c;
        c.text = seq.substr(p + 1, close - p - 1);
        p = close + 1;
    }
    if (p < seq.size()) c.letter = seq[p];
    return c;
}

TEST_F(Transfers, StatePutsStoreTheirTextWhole)
{
    struct Case {
        std::string typed;
        std::string stored;
    };
    // Thirty typed bytes are stored as 28. Quote, 28 bytes, quote and P are exactly the 31 bytes
    // Collect takes after ESC "$". Typed quotes are dropped, and letters inside quotes do not end
    // the put.
    const Case cases[] = {
        {"ABC", "ABC"},
        {std::string(28, 'x'), std::string(28, 'x')},
        {std::string(29, 'y') + "z", std::string(28, 'y')},
        {"say \"hi\"", "say hi"},
        {"P G M @ ~", "P G M @ ~"},
        {"", ""},
    };
    for (const Case &c : cases) {
        std::string message = StatePutMessage(c.typed);
        StateCommand cmd = Collect(message);
        EXPECT_EQ(cmd.letter, 'P') << c.typed;
        EXPECT_EQ(cmd.text, c.stored) << c.typed;
        EXPECT_EQ(cmd.used, message.size()) << "the whole put is one sequence";
    }
    StateCommand get = Collect(StateGetMessage());
    EXPECT_EQ(get.letter, 'G');
    // A get is ESC "$" G, three bytes with no quoted text.
    EXPECT_EQ(get.used, 3u);
}

TEST_F(Transfers, StateReplyReader)
{
    struct Case {
        std::string after;  // the bytes after ESC "$"
        bool reply;
        std::string text;
        int taken;          // bytes taken until the reader is done
    };
    // A reply is quoted text followed by a lowercase p; an uppercase P or an unquoted sequence is
    // no reply. An unclosed quote is given up after 31 bytes, and "12;34x" ends at the x.
    const Case cases[] = {
        {"\"ABC\"p", true, "ABC", 6},
        {"\"\"p", true, "", 3},
        {"\"" + std::string(28, 'q') + "\"p", true, std::string(28, 'q'), 31},
        {"\"a p\"p", true, "a p", 6},
        {"P", false, "", 1},
        {"\"ABC\"P", false, "", 6},
        {"\"" + std::string(40, 'r'), false, "", 31},
        {"12;34x", false, "", 6},
    };
    for (const Case &c : cases) {
        StateReader reader;
        StateReaderStart(&reader);
        int taken = 0;
        bool done = false;
        for (char ch : c.after) {
            ++taken;
            if ((done = StateReaderTake(&reader, static_cast<uint8_t>(ch)))) break;
        }
        EXPECT_TRUE(done) << c.after;
        EXPECT_EQ(taken, c.taken) << c.after;
        std::string text;
        EXPECT_EQ(StateReplyText(&reader, &text), c.reply) << c.after;
        if (c.reply) {
            EXPECT_EQ(text, c.text);
        }
    }
}

// strtod stops at the first byte that is not part of a number; that byte must be the expected
// comma or the CR.
TEST_F(Transfers, GraphLinesAreThreeNumbersEachEndedByOneByte)
{
    std::string lines = GraphMessage(60, 0);
    size_t at = 0;
    int count = 0;
    while (at < lines.size()) {
        ASSERT_EQ(lines.substr(at, 2), "\x1bG");
        at += 2;
        const char ends[] = {',', ',', '\r'};
        for (char end : ends) {
            char *stop = nullptr;
            double value = strtod(lines.c_str() + at, &stop);
            EXPECT_GE(value, -0.05);
            EXPECT_LE(value, 1.05);
            at = static_cast<size_t>(stop - lines.c_str());
            ASSERT_EQ(lines[at], end);
            ++at;
        }
        ++count;
    }
    EXPECT_EQ(count, 60);
    EXPECT_EQ(GraphLineMessage(0.5, 0.25, 2), "\x1bG0.500,0.250,2.000\r");
}

TEST_F(Transfers, SaveSessionsOpenWriteAndClose)
{
    std::string log = SaveSessionMessage("log", "run1", 3);
    EXPECT_EQ(log.rfind("#LOGON run1\r\n", 0), 0u);
    EXPECT_EQ(log.substr(log.size() - 9), "#LOGOFF\r\n");
    // Five CRs: the LOGON line, the 3 written lines and the LOGOFF line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), 5);
    std::string csv = SaveSessionMessage("csv", "batch.txt", 2);
    EXPECT_EQ(csv.rfind("#CSVON batch.txt\r\n", 0), 0u);
    EXPECT_EQ(csv.substr(csv.size() - 9), "#CSVOFF\r\n");
    std::string esc = SaveSessionMessage("esc", "session", 1);
    // The byte after ESC L is 7, the length of "session". A zero length closes the session.
    EXPECT_EQ(esc.rfind(std::string("\x1bL\x07session"), 0), 0u);
    EXPECT_EQ(esc.substr(esc.size() - 3), std::string("\x1bL\0", 3));
}

TEST_F(Transfers, EachBadFileIsWhatItSays)
{
    std::string what;
    BinaryFile climb = ReadBinaryFile(BadFileMessage("climb", 0, &what));
    EXPECT_TRUE(climb.ok);
    EXPECT_EQ(climb.name, "../outside.bin");
    EXPECT_EQ(ReadBinaryFile(BadFileMessage("absolute", 0, &what)).name, "/tmp/tavrel-outside.bin");
    EXPECT_EQ(ReadBinaryFile(BadFileMessage("drive", 0, &what)).name, "C:\\outside.bin");
    EXPECT_EQ(BadFileMessage("csvclimb", 0, &what).rfind("\x1b" "C..\\..\\outside\r", 0), 0u);
    std::string longName = BadFileMessage("longname", 0, &what);
    // The CR sits at 132: ESC and C, then a 130-byte name.
    EXPECT_EQ(longName.find('\r'), 2u + 130u);
    BinaryFile big = ReadBinaryFile(BadFileMessage("big", 2, &what));
    EXPECT_TRUE(big.ok);
    // The size argument 2 gives 2 MiB of data in the file.
    EXPECT_EQ(big.data.size(), 2u * 1024 * 1024);
    EXPECT_EQ(BadFileMessage("nonsense", 0, &what), "");
}

}  // namespace
