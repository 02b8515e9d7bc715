// The playback: the plan made from a recording, the comparison of Tavrel's
// answers, and the loop that sends with the recorded gaps.
#include "SimPlayback.h"

#include <cstdio>
#include <cstring>

#include "SimLink.h"
#include "libGeneric/Capture.h"
#include "platform/Platform.h"
#include "platform/SimHost.h"

// Tavrel purges the line when it opens it: the playback waits this long.
constexpr uint32_t SettleMs = 300;
// After the last packet: how long Tavrel's last answers may take.
constexpr uint32_t TrailingMs = 2000;
// The longest piece of bytes a report line shows.
constexpr size_t ShownBytes = 60;

// A record whose comment is exactly "key" is counted and left out of the playback.
static bool Marked(const CaptureRecord *record)
{
    return record->Comment && record->CommentLength == 3 && std::memcmp(record->Comment, "key", 3) == 0;
}

// Times are made relative to the first record, and a record stamped earlier than it gets 0. What
// Tavrel received becomes packets to send, and what it sent becomes packets to expect. Any other
// record with a comment becomes an event. On a read error it returns false, but keeps the packets
// gathered up to that point.
bool PlaybackLoad(const uint8_t *data, size_t size, PlaybackPlan *plan)
{
    *plan = PlaybackPlan{};
    CaptureReader reader;
    CaptureReaderStart(&reader, data, size);
    CaptureRecord record{};
    bool started = false;
    uint64_t first = 0;
    int result;
    while ((result = CaptureNext(&reader, &record)) == 1) {
        if (!started) {
            started = true;
            first = record.Time;
        }
        uint64_t time = record.Time >= first ? record.Time - first : 0;
        std::string bytes(reinterpret_cast<const char *>(record.Bytes), record.Count);
        if (record.Direction == CaptureInbound) {
            if (Marked(&record)) ++plan->skippedReceived;
            else plan->send.push_back(PlaybackPacket{time, bytes});
        } else if (record.Direction == CaptureOutbound) {
            if (Marked(&record)) ++plan->skippedSent;
            else plan->expect.push_back(PlaybackPacket{time, bytes});
        } else if (record.Comment) {
            plan->events.push_back(PlaybackPacket{time, std::string(record.Comment, record.CommentLength)});
        }
    }
    if (result < 0) {
        plan->error = reader.Error;
        return false;
    }
    return true;
}

// Escapes bytes for a report and shows at most ShownBytes of them: "OK\r\n" followed by byte 1
// shows as OK\r\n\x01, and anything longer than 60 bytes ends with "...".
static std::string Shown(const std::string &bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < ShownBytes; ++i) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (b == '\r') text += "\\r";
        else if (b == '\n') text += "\\n";
        else if (b == 27) text += "\\e";
        else if (b == '\\') text += "\\\\";
        else if (b >= 0x20 && b < 0x7F) text += static_cast<char>(b);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            text += hex;
        }
    }
    if (bytes.size() > ShownBytes) text += "...";
    return text;
}

// Seconds with six decimals: 1500000 µs gives "1.500000 s".
static std::string Seconds(uint64_t micros)
{
    char text[40];
    std::snprintf(text, sizeof text, "%llu.%06u s", static_cast<unsigned long long>(micros / 1000000u),
                  static_cast<unsigned>(micros % 1000000u));
    return text;
}

// Every difference is counted. Lines are kept only while the count is below PlaybackReportLimit,
// and one notice is added when the count reaches it.
static void Report(PlaybackCompare *compare, std::vector<std::string> *reports, const std::string &line)
{
    ++compare->differences;
    if (compare->differences < PlaybackReportLimit) reports->push_back(line);
    else if (compare->differences == PlaybackReportLimit)
        reports->push_back("further differences are counted, not shown");
}

// Positional: the plan first, then the three counters at zero.
void PlaybackCompareStart(PlaybackCompare *compare, const PlaybackPlan *plan)
{
    *compare = PlaybackCompare{plan, 0, 0, 0};
}

// Walks the expected packets as one byte stream, so it does not matter how Tavrel's bytes are
// split across reads. With "AB" and "CD" expected and "ABXD" received, A and B finish packet 0 and
// X fails against C. The report then shows recorded "CD" against now "XD", moves on to the next
// packet and drops the rest of this read.
void PlaybackCompareBytes(PlaybackCompare *compare, const uint8_t *bytes, size_t count,
                          std::vector<std::string> *reports)
{
    const std::vector<PlaybackPacket> &expect = compare->plan->expect;
    for (size_t i = 0; i < count; ++i) {
        // Everything left in this read is reported as surplus; each later read past the end adds
        // another difference.
        if (compare->packet >= expect.size()) {
            Report(compare, reports,
                   "Tavrel sent more than the recording: \"" +
                       Shown(std::string(reinterpret_cast<const char *>(bytes + i), count - i)) + "\"");
            return;
        }
        const PlaybackPacket &packet = expect[compare->packet];
        if (static_cast<uint8_t>(packet.bytes[compare->offset]) == bytes[i]) {
            if (++compare->offset == packet.bytes.size()) {
                ++compare->packet;
                compare->offset = 0;
            }
            continue;
        }
        // What Tavrel sent from the start of this packet on differs.
        std::string got = packet.bytes.substr(0, compare->offset) +
                          std::string(reinterpret_cast<const char *>(bytes + i), count - i);
        Report(compare, reports,
               "Tavrel's answer differs from the recording at " + Seconds(packet.time) + ": recorded \"" +
                   Shown(packet.bytes) + "\", now \"" + Shown(got) + "\"");
        ++compare->packet;
        compare->offset = 0;
        return;
    }
}

// Reports the first unfinished packet from the offset reached, counting it among the missing
// packets. It then marks all packets done, so a second call reports nothing.
void PlaybackCompareEnd(PlaybackCompare *compare, std::vector<std::string> *reports)
{
    const std::vector<PlaybackPacket> &expect = compare->plan->expect;
    if (compare->packet >= expect.size()) return;
    const PlaybackPacket &packet = expect[compare->packet];
    size_t missing = expect.size() - compare->packet;
    Report(compare, reports,
           "Tavrel did not send what the recording has from " + Seconds(packet.time) + " on (" + std::to_string(missing) +
               " packets): \"" + Shown(packet.bytes.substr(compare->offset)) + "\"");
    compare->packet = expect.size();
    compare->offset = 0;
}

// ------------------------------------------------------------------ the loop

static uint64_t NowMicros()
{
    // Splits whole seconds from the remainder so that ticks × 1000000 cannot overflow: at 10 MHz,
    // 25000003 ticks give 2000000 + 5000003 × 1000000 / 10000000 = 2500000 µs. A frequency of 0
    // gives 0.
    uint64_t frequency = PlatPerfFrequency();
    uint64_t ticks = PlatPerfCounter();
    return frequency ? ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency : 0;
}

// File-scope so Listen can feed it; it points at the static plan in PlaybackRun.
static PlaybackCompare Compare;

static void Flush(std::vector<std::string> *reports)
{
    for (const std::string &line : *reports) SimReport("%s", line.c_str());
    reports->clear();
}

// Reads what Tavrel sent and compares it; false when the line failed.
static bool Listen(std::vector<std::string> *reports)
{
    uint8_t buffer[4096];
    int n = LinkRead(buffer, sizeof buffer);
    if (n > 0) PlaybackCompareBytes(&Compare, buffer, static_cast<size_t>(n), reports);
    // Flushed after every read so differences appear as they happen.
    Flush(reports);
    return n >= 0;
}

// Returns 1 only when the file cannot be read, and 0 otherwise, even after a partial load or a
// stop. The plan is static so the pointer held by Compare stays valid.
int PlaybackRun(const char *path, double speed)
{
    std::vector<uint8_t> data;
    if (!CaptureLoadFile(path, &data)) {
        SimReport("cannot read the recording %s", path);
        return 1;
    }
    static PlaybackPlan plan;
    if (!PlaybackLoad(data.data(), data.size(), &plan)) {
        SimReport("%s: %s; playing what comes before", path, plan.error.c_str());
    }
    unsigned long long bytes = 0;
    for (const PlaybackPacket &p : plan.send) bytes += p.bytes.size();
    SimReport("playing %s: %llu packets (%llu bytes) to send, %llu of Tavrel's to compare; not played: %u packets "
              "a comm-port tool read, %u sent for keys",
              path, static_cast<unsigned long long>(plan.send.size()), bytes,
              static_cast<unsigned long long>(plan.expect.size()), plan.skippedReceived, plan.skippedSent);

    // Nothing is sent until Tavrel opens the line; a stop while waiting ends the playback.
    while (!LinkPeerPresent()) {
        if (PlatSimStopRequested()) return 0;
        PlatSleepMs(20);
    }
    SimReport("Tavrel opened the line");
    PlatSleepMs(SettleMs);
    PlaybackCompareStart(&Compare, &plan);
    std::vector<std::string> reports;

    uint64_t start = NowMicros();
    size_t event = 0;
    for (const PlaybackPacket &packet : plan.send) {
        // Recorded time divided by speed: a packet at 3 s with speed 2 is due at 1.5 s, and speed
        // 0 ("max") makes every packet due at once.
        uint64_t due = speed > 0 ? static_cast<uint64_t>(static_cast<double>(packet.time) / speed) : 0;
        for (;;) {
            if (PlatSimStopRequested()) return 0;
            if (!Listen(&reports)) SimReport("the line failed while playing");
            // Events are printed up to the time of the packet about to go out, keeping them in
            // order with the traffic.
            while (event < plan.events.size() && plan.events[event].time <= packet.time) {
                SimReport("recorded at %s: %s", Seconds(plan.events[event].time).c_str(),
                          plan.events[event].bytes.c_str());
                ++event;
            }
            uint64_t now = NowMicros() - start;
            if (now >= due) break;
            uint64_t wait = (due - now) / 1000;
            // Sleeps at most 5 ms so answers keep being read, and at least 1 ms: 3.7 ms left gives
            // 3, and 0.4 ms gives 1.
            PlatSleepMs(static_cast<uint32_t>(wait > 5 ? 5 : (wait == 0 ? 1 : wait)));
        }
        // A packet the line would not take is reported, and playback goes on with the next one.
        if (!LinkWrite(packet.bytes.data(), static_cast<int>(packet.bytes.size())))
            SimReport("the line did not take the packet recorded at %s", Seconds(packet.time).c_str());
    }
    for (; event < plan.events.size(); ++event)
        SimReport("recorded at %s: %s", Seconds(plan.events[event].time).c_str(), plan.events[event].bytes.c_str());

    // Tavrel's last answers, then what it never sent.
    uint64_t quietSince = NowMicros();
    // Listens for TrailingMs after the last packet before anything still expected is counted as
    // missing.
    while (NowMicros() - quietSince < static_cast<uint64_t>(TrailingMs) * 1000u) {
        if (PlatSimStopRequested()) return 0;
        Listen(&reports);
        PlatSleepMs(5);
    }
    PlaybackCompareEnd(&Compare, &reports);
    Flush(&reports);
    SimReport("playback done: %llu packets sent, %u differences", static_cast<unsigned long long>(plan.send.size()),
              Compare.differences);
    // Keeps reading after the summary, so anything more Tavrel sends is still reported as surplus
    // until a stop.
    while (!PlatSimStopRequested()) {
        Listen(&reports);
        PlatSleepMs(20);
    }
    return 0;
}
