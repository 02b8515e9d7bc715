// The viewer's lines: dates, the escaping of bytes (every byte comes back
// from its text), and received data joined into lines at CR (with an LF
// that follows, even in the next packet) and at gaps (longer than the
// limit, not equal to it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewFormat.h"

namespace {

// Checks three parts of the viewer's output. ViewDateTime turns microseconds since the epoch into
// calendar text. ViewEscape turns bytes into printable text, which the local Unescape reads back.
// View runs a list of records through ViewStart, ViewRecord for each, then ViewFinish, the order
// the viewer needs, and returns the lines written without the header.
TEST(ViewFormat, DateTimeOfMicroseconds)
{
    struct Case {
        uint64_t micros;
        const char *text;
    };
    // The two 2000 cases are the first and last microsecond of a leap day, and the 2024 case shows
    // the fraction zero-padded to six digits (1 becomes 000001).
    const Case cases[] = {
        {0, "1970-01-01 00:00:00.000000"},
        {951782400000000ull, "2000-02-29 00:00:00.000000"},
        {951868799999999ull, "2000-02-29 23:59:59.999999"},
        {1709164800000001ull, "2024-02-29 00:00:00.000001"},
        {1797154200123456ull, "2026-12-13 09:30:00.123456"},
        {4102444800000000ull, "2100-01-01 00:00:00.000000"},
    };
    for (const Case &c : cases) EXPECT_EQ(ViewDateTime(c.micros), c.text);
}

// Reads the escaped text back; false when it is not one the viewer writes.
bool Unescape(const std::string &text, std::string *bytes)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Any raw control or non-ASCII byte in the text fails the read, so the escape must never
        // let such a byte through unchanged.
        if (c < 0x20 || c > 0x7E) return false;
        if (c != '\\') {
            *bytes += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text is rejected.
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': *bytes += '\\'; break;
        case 'r': *bytes += '\r'; break;
        case 'n': *bytes += '\n'; break;
        case 't': *bytes += '\t'; break;
        case 'e': *bytes += '\x1b'; break;
        case 'x':
            // Two hex digits must follow the x, at i + 1 and i + 2, so i + 2 must still be inside
            // the text.
            if (i + 2 >= text.size()) return false;
            *bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's ++i then moves past the second.
            i += 2;
            break;
        default: return false;
        }
    }
    return true;
}

TEST(ViewFormat, EveryByteComesBackFromItsText)
{
    std::vector<uint8_t> all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
    // A literal backslash followed by x must come back as those two bytes, not be read as a hex
    // escape.
    all.push_back('\\');
    all.push_back('x');
    std::string text = ViewEscape(all.data(), all.size());
    std::string back;
    ASSERT_TRUE(Unescape(text, &back)) << text;
    EXPECT_EQ(back, std::string(all.begin(), all.end()));
    // ESC becomes \e and CR and LF become \r and \n, while the printable [1m stays as it is.
    EXPECT_EQ(ViewEscape(reinterpret_cast<const uint8_t *>("a\x1b[1mb\r\n"), 8), "a\\e[1mb\\r\\n");
}

struct Feed {
    uint64_t ms;
    CaptureDirection direction;
    std::string bytes;
};

// Uses a reader with one interface, turns each feed's milliseconds into microseconds (ms * 1000)
// and leaves the record's other pointer and counts empty.
std::string View(const ViewOptions &options, const std::vector<Feed> &feeds)
{
    CaptureReader reader{};
    reader.Interfaces = 1;
    ViewState state;
    ViewStart(&state, &options);
    std::string out;
    for (const Feed &f : feeds) {
        CaptureRecord record{f.ms * 1000, f.direction, reinterpret_cast<const uint8_t *>(f.bytes.data()),
                             static_cast<uint32_t>(f.bytes.size()), nullptr, 0, 0};
        ViewRecord(&state, &reader, &record, &out);
    }
    ViewFinish(&state, &out);
    // If there is no newline, find gives npos and npos + 1 wraps to 0, so the whole output is
    // returned.
    return out.substr(out.find('\n') + 1);  // without the header
}

TEST(ViewFormat, ReceivedDataJoinedIntoLines)
{
    ViewOptions lines = ViewDefaults();
    lines.SplitAtCR = true;
    // Trace: the LF at 5 ms follows the CR of the line started at 0, so it joins that line. "cd"
    // starts at 5 and its CR at 9 ends it. "ef\rgh" splits at the CR, both at 20 ms, and
    // ViewFinish writes the unfinished "gh".
    EXPECT_EQ(View(lines, {{0, CaptureInbound, "ab\r"}, {5, CaptureInbound, "\ncd"}, {9, CaptureInbound, "\r"},
                           {20, CaptureInbound, "ef\rgh"}}),
              "      0.000000 RX ab\\r\\n\n"
              "      0.005000 RX cd\\r\n"
              "      0.020000 RX ef\\r\n"
              "      0.020000 RX gh\n");
    // What is sent ends the received line before it.
    EXPECT_EQ(View(lines, {{0, CaptureInbound, "ab"}, {1, CaptureOutbound, "k"}, {2, CaptureInbound, "c\r"}}),
              "      0.000000 RX ab\n"
              "      0.001000 TX k\n"
              "      0.002000 RX c\\r\n");

    ViewOptions gaps = ViewDefaults();
    gaps.GapMs = 100;
    // Delta time stamps each line with the time since the line before it.
    gaps.Time = ViewTimeDelta;
    EXPECT_EQ(View(gaps, {{0, CaptureInbound, "a\r"}, {100, CaptureInbound, "b"}, {201, CaptureInbound, "c"},
                          {250, CaptureInbound, "d"}}),
              "     +0.000000 RX a\\rb\n"
              "     +0.201000 RX cd\n");
}

}  // namespace
