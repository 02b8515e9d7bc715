// The viewer's lines. Received data that is joined waits in the state until
// its line ends (CR, a gap, a packet of another kind, the end), so that the
// lines come out in the order of their first bytes.
#include "ViewFormat.h"

#include <cstdio>

ViewOptions ViewDefaults() { return ViewOptions{ViewTimeStart, false, false, 0, true, true, true}; }

void ViewStart(ViewState *state, const ViewOptions *options)
{
    *state = ViewState{};
    // After every field was value-initialised: nothing started, no header shown, nothing waiting.
    state->Options = *options;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
static void CivilDate(int64_t days, int64_t *year, unsigned *month, unsigned *day)
{
    // Counts from a day 0000-03-01 so that a leap day ends its year: day 0 becomes 719468, era 4,
    // day of era 135080, year of era 369, day of year 306, shifted 10, giving day 1 of month 1.
    days += 719468;
    // Rounds toward negative infinity for earlier days, so dayOfEra stays in 0 to 146096.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned shifted = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    *month = shifted < 10 ? shifted + 3 : shifted - 9;
    *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2 ? 1 : 0);
}

std::string ViewDateTime(uint64_t micros)
{
    // Days counted from 1970-01-01, in UTC: 86400500000 gives 1970-01-02 00:00:00.500000.
    uint64_t seconds = micros / 1000000u;
    int64_t year;
    unsigned month, day;
    CivilDate(static_cast<int64_t>(seconds / 86400u), &year, &month, &day);
    unsigned inDay = static_cast<unsigned>(seconds % 86400u);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u.%06u", static_cast<long long>(year), month, day,
                  inDay / 3600, inDay / 60 % 60, inDay % 60, static_cast<unsigned>(micros % 1000000u));
    return text;
}

std::string ViewEscape(const uint8_t *bytes, size_t count)
{
    std::string text;
    text.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        // The backslash is doubled so that each escape reads back one way; other bytes outside
        // printable ASCII become \xNN, 0x07 as \x07.
        switch (b) {
        case '\\': text += "\\\\"; break;
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case 27: text += "\\e"; break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                text += static_cast<char>(b);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", b);
                text += hex;
            }
        }
    }
    return text;
}

static std::string Seconds(uint64_t micros, const char *sign)
{
    char text[40];
    // 12000345 µs gives 12.000345.
    std::snprintf(text, sizeof text, "%s%llu.%06u", sign, static_cast<unsigned long long>(micros / 1000000u),
                  static_cast<unsigned>(micros % 1000000u));
    return text;
}

// The time column of a line at the given time.
static std::string TimeColumn(ViewState *state, uint64_t time)
{
    std::string text;
    switch (state->Options.Time) {
    case ViewTimeAbsolute: text = ViewDateTime(time); break;
    // A time before the first or the previous one shows 0 rather than a wrapped unsigned
    // difference.
    case ViewTimeStart: text = Seconds(time >= state->First ? time - state->First : 0, ""); break;
    case ViewTimeDelta: text = Seconds(time >= state->Previous ? time - state->Previous : 0, "+"); break;
    }
    // Updated on every call, event lines included, so delta times count from the line written
    // last.
    state->Previous = time;
    char padded[48];
    // Right-aligned in 14 characters so that the direction column lines up.
    std::snprintf(padded, sizeof padded, "%14s", text.c_str());
    return padded;
}

// A packet's comment, after its bytes.
static std::string Note(const CaptureRecord *record)
{
    if (!record || !record->Comment) return "";
    return "  # " + ViewEscape(reinterpret_cast<const uint8_t *>(record->Comment), record->CommentLength);
}

static void Line(ViewState *state, uint64_t time, const char *direction, const uint8_t *bytes, size_t count,
                 std::string *out, const std::string &note = "")
{
    std::string head = TimeColumn(state, time) + " " + direction + " ";
    // An empty packet takes the text form even in hex mode: a line with nothing after the
    // direction.
    if (!state->Options.Hex || count == 0) {
        *out += head;
        *out += ViewEscape(bytes, count);
        *out += note + "\n";
        return;
    }
    // Rows after the first start with spaces as wide as the head.
    std::string blank(head.size(), ' ');
    for (size_t row = 0; row < count; row += 16) {
        *out += row == 0 ? head : blank;
        char cell[8];
        std::string text;
        // A short last row gets three spaces per missing byte so that the |text| column still
        // lines up; the note goes on the first row only.
        for (size_t i = row; i < row + 16; ++i) {
            if (i < count) {
                std::snprintf(cell, sizeof cell, "%02X ", bytes[i]);
                *out += cell;
                text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
            } else {
                *out += "   ";
            }
        }
        *out += "|" + text + "|" + (row == 0 ? note : "") + "\n";
    }
}

static void EmitPending(ViewState *state, std::string *out)
{
    if (state->Pending.empty()) return;
    // Takes PendingTime, the time of the line's first byte, not that of its last.
    Line(state, state->PendingTime, "RX", reinterpret_cast<const uint8_t *>(state->Pending.data()),
         state->Pending.size(), out);
    state->Pending.clear();
    // Cleared with the text so that the next line does not start out waiting for LF.
    state->PendingEndsAtCR = false;
}

static void Header(ViewState *state, const CaptureReader *reader, const CaptureRecord *record, std::string *out)
{
    // Written once, from the first record given, whatever its kind.
    if (state->HeaderShown) return;
    state->HeaderShown = true;
    uint32_t at = record->Interface;
    *out += "# ";
    // Interface numbers at or above CaptureInterfaceLimit have no stored name.
    if (at < CaptureInterfaceLimit && reader->Name[at]) *out += ViewEscape(reinterpret_cast<const uint8_t *>(reader->Name[at]), reader->NameLength[at]);
    else *out += "(port not named)";
    if (at < CaptureInterfaceLimit && reader->Description[at]) {
        *out += ": ";
        *out += ViewEscape(reinterpret_cast<const uint8_t *>(reader->Description[at]), reader->DescriptionLength[at]);
    }
    *out += "; recorded from " + ViewDateTime(record->Time) + " UTC\n";
}

// Received bytes joined into lines.
static void Joined(ViewState *state, const CaptureRecord *record, std::string *out)
{
    const ViewOptions &o = state->Options;
    // A gap counts only while something waits and time moved forward: with GapMs 50, 80000 µs
    // between packets exceeds 50000 and ends the waiting line.
    if (!state->Pending.empty() && o.GapMs > 0 && record->Time > state->LastReceived &&
        record->Time - state->LastReceived > static_cast<uint64_t>(o.GapMs) * 1000u)
        EmitPending(state, out);
    for (uint32_t i = 0; i < record->Count; ++i) {
        uint8_t b = record->Bytes[i];
        // After a CR, an LF joins the line and ends it; any other byte ends the line before
        // itself. The flag lasts across packets, so CR at one packet's end and LF at the next's
        // start stay one line.
        if (state->PendingEndsAtCR) {
            if (b == '\n') {
                state->Pending += '\n';
                EmitPending(state, out);
                continue;
            }
            EmitPending(state, out);
        }
        // A line's time is that of its first byte.
        if (state->Pending.empty()) state->PendingTime = record->Time;
        state->Pending += static_cast<char>(b);
        if (b == '\r' && o.SplitAtCR) state->PendingEndsAtCR = true;
    }
    // Set for every joined packet, so the gap is measured from the last one joined.
    state->LastReceived = record->Time;
}

void ViewRecord(ViewState *state, const CaptureReader *reader, const CaptureRecord *record, std::string *out)
{
    Header(state, reader, record, out);
    // The first record of any kind fixes the start for start and delta times.
    if (!state->Started) {
        state->Started = true;
        state->First = record->Time;
        state->Previous = record->Time;
    }
    const ViewOptions &o = state->Options;
    // Joining is on when lines end at CR or at a gap.
    bool joining = o.SplitAtCR || o.GapMs > 0;
    if (record->Direction == CaptureInbound) {
        // Hidden received packets return before anything is flushed, leaving a waiting line as it
        // is.
        if (!o.ShowReceived) return;
        // A packet with a comment (what a comm-port tool read) stays a line of its own.
        if (joining && !record->Comment) {
            Joined(state, record, out);
            return;
        }
        // What waits is written first, so lines keep the order of their first bytes.
        EmitPending(state, out);
        Line(state, record->Time, "RX", record->Bytes, record->Count, out, Note(record));
        return;
    }
    if (record->Direction == CaptureOutbound) {
        if (!o.ShowSent) return;
        EmitPending(state, out);
        Line(state, record->Time, "TX", record->Bytes, record->Count, out, Note(record));
        return;
    }
    // A record neither inbound nor outbound is taken as an event.
    if (!o.ShowEvents) return;
    EmitPending(state, out);
    std::string text = record->Comment ? ViewEscape(reinterpret_cast<const uint8_t *>(record->Comment), record->CommentLength)
                                       : std::string();
    // Bytes without a direction (not from this program): shown as they are.
    if (record->Count > 0) Line(state, record->Time, "??", record->Bytes, record->Count, out);
    // An event without bytes always gets its "--" line, even with no text; one with bytes gets it
    // only when there is text.
    if (record->Count == 0 || !text.empty()) *out += TimeColumn(state, record->Time) + " -- " + text + "\n";
}

// Writes the line still waiting; without it the last received text would not appear.
void ViewFinish(ViewState *state, std::string *out) { EmitPending(state, out); }
