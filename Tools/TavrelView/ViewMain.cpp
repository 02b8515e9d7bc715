// tavrelview: prints a session recording (a capture file that Tavrel -R
// wrote beside its log) as lines of text or hex, with their times.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ViewFormat.h"
#include "ViewModbus.h"
#include "libGeneric/Capture.h"

// Goes to stdout for -h and --help, where it ends the run with status 0, and to stderr through
// Refuse.
static void Usage(FILE *to)
{
    std::fputs("Usage: tavrelview [options] FILE.pcapng\n"
               "Prints a recording of a Tavrel session (tavrel -R) as lines:\n"
               "time, direction (RX received, TX sent, -- event) and the bytes.\n"
               "  -t start|abs|delta  time since the first packet (default), date and\n"
               "                      time of day (UTC), or since the previous line\n"
               "  -x                  hex and text side by side\n"
               "  -l                  received data as lines, each ended by CR (CR LF)\n"
               "  -g MS               received data as lines, a new one after a gap\n"
               "                      longer than MS milliseconds (with -l: either)\n"
               "  -d rx|tx            only received or only sent data\n"
               "  -q                  no events\n"
               "  -f                  follow the recording while Tavrel writes it (as\n"
               "                      tail -f does), until the session ends\n"
               "  -m                  modbus RTU: the received bytes as frames, each with\n"
               "                      its analysis, and the table per slave at the end\n"
               "  -b BAUD             with -m: the line's speed (default: the recording's)\n"
               "  -n MS               with -m: no reply after MS milliseconds (1000)\n"
               "  -o FILE.pcapng      with -m: the frames as a capture Wireshark decodes\n"
               "                      as Modbus RTU\n"
               "Text: \\r \\n \\t \\e (ESC) \\\\ and \\xHH for the other control bytes.\n",
               to);
}

// A command line it cannot use: what was wrong, then the usage; status 2.
static int Refuse(const std::string &reason)
{
    std::fprintf(stderr, "tavrelview: %s\n", reason.c_str());
    Usage(stderr);
    return 2;
}

// The speed at the start of the interface's description ("9600 baud, ..."),
// 0 when it has none.
static uint32_t RecordedBaud(const CaptureReader *reader)
{
    // Reads the leading decimal digits of the first interface's description and stops at the first
    // other character, so "19200 baud, 8N1" gives 19200 and a description that starts with
    // anything else gives 0; the check before each step stops at most at 100000009, which still
    // fits 32 bits.
    uint32_t baud = 0;
    if (reader->Interfaces == 0 || !reader->Description[0]) return 0;
    for (uint16_t i = 0; i < reader->DescriptionLength[0]; ++i) {
        char c = reader->Description[0][i];
        if (c < '0' || c > '9' || baud > 10000000) break;
        baud = baud * 10 + static_cast<uint32_t>(c - '0');
    }
    return baud;
}

static unsigned long Number(const char *text, unsigned long low, unsigned long high, bool *ok)
{
    char *end = nullptr;
    // The value is returned even when *ok is false; *ok needs a non-empty text, every character
    // used ("9600x" fails) and low <= value <= high.
    unsigned long value = std::strtoul(text, &end, 10);
    *ok = *text && !*end && value >= low && value <= high;
    return value;
}

// Started only when the first record is read, because the speed comes from the interface, or at
// the end when no record came, so that ViewModbusFinish always has a started state.
static ViewModbusState Modbus;

// Following a recording: how often the file is looked at, and the event
// with which Tavrel ends it.
constexpr int FollowPollMs = 100;
// Compared with an event's whole comment, so a longer or shorter comment does not end following.
static const char SessionEnded[] = "session ended";
// Tavrel has what it read on disk within a quarter of a second: until the
// recording is this much behind the clock, no quiet is taken from it.
constexpr uint64_t RecordingLagUs = 500000;

// Appends what the file holds beyond what was read; false when it cannot be
// read. The file is opened anew each time: a C library may keep its end of
// file once it has seen it.
static bool ReadMore(const char *path, std::vector<uint8_t> *data)
{
    // Each call appends only the bytes past data->size(), so calling it again with the same vector
    // picks up just what the file has grown by.
    FILE *file = std::fopen(path, "rb");
    if (!file) return false;
    // The offset goes to fseek as a long, which may be 32 bits, so a vector past 0x7FFFFFFF bytes
    // is refused instead of seeking to a wrapped offset.
    bool ok = data->size() <= 0x7FFFFFFFu && std::fseek(file, static_cast<long>(data->size()), SEEK_SET) == 0;
    uint8_t block[65536];
    size_t got;
    while (ok && (got = std::fread(block, 1, sizeof block, file)) > 0) data->insert(data->end(), block, block + got);
    // fread stops both at end of file and on an error; only ferror tells them apart, and only an
    // error makes the call fail.
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

static void Write(std::string *out)
{
    // Flushed after each write so that, while following, the lines appear as soon as they are
    // made; clearing lets the caller go on appending to the same string.
    if (out->empty()) return;
    std::fwrite(out->data(), 1, out->size(), stdout);
    std::fflush(stdout);
    out->clear();
}

static uint64_t MicrosNow()
{
    // Wall-clock microseconds since 1970, the scale of the recording's packet times that
    // ViewModbusIdle compares it with.
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

int main(int argc, char **argv)
{
    ViewOptions options = ViewDefaults();
    const char *path = nullptr;
    bool modbus = false, ok = true, follow = false;
    uint32_t baud = 0, noReplyMs = 0;
    const char *exportPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if ((a == "-t" || a == "-g" || a == "-d" || a == "-b" || a == "-n" || a == "-o") && !next) {
            return Refuse(a + " needs a value");
        } else if (a == "-t") {
            std::string t = argv[++i];
            if (t == "start") options.Time = ViewTimeStart;
            else if (t == "abs") options.Time = ViewTimeAbsolute;
            else if (t == "delta") options.Time = ViewTimeDelta;
            else return Refuse("-t takes start, abs or delta, not \"" + t + "\"");
        } else if (a == "-x") {
            options.Hex = true;
        } else if (a == "-l") {
            options.SplitAtCR = true;
        } else if (a == "-g") {
            char *end = nullptr;
            unsigned long ms = std::strtoul(argv[++i], &end, 10);
            // Same rules as Number: non-empty, fully used, and 1 to 86400000 ms (one day); 0 is
            // refused because GapMs 0 means no gap rule.
            if (!*argv[i] || *end || ms == 0 || ms > 86400000ul)
                return Refuse("-g takes a gap in milliseconds from 1 to 86400000, not \"" + std::string(argv[i]) +
                              "\"");
            options.GapMs = static_cast<uint32_t>(ms);
        } else if (a == "-d") {
            std::string d = argv[++i];
            if (d == "rx") options.ShowSent = false;
            else if (d == "tx") options.ShowReceived = false;
            else return Refuse("-d takes rx or tx, not \"" + d + "\"");
        } else if (a == "-q") {
            options.ShowEvents = false;
        } else if (a == "-f") {
            follow = true;
        } else if (a == "-m") {
            modbus = true;
        } else if (a == "-b") {
            baud = static_cast<uint32_t>(Number(argv[++i], 1, 10000000, &ok));
            if (!ok) return Refuse("-b takes a speed in baud from 1 to 10000000, not \"" + std::string(argv[i]) + "\"");
        } else if (a == "-n") {
            noReplyMs = static_cast<uint32_t>(Number(argv[++i], 1, ModbusNoReplyLimitMs, &ok));
            if (!ok)
                return Refuse("-n takes milliseconds from 1 to " + std::to_string(ModbusNoReplyLimitMs) + ", not \"" +
                              std::string(argv[i]) + "\"");
        } else if (a == "-o") {
            exportPath = argv[++i];
        } else if (!a.empty() && a[0] != '-' && !path) {
            path = argv[i];
        } else if (!a.empty() && a[0] != '-') {
            return Refuse("one recording at a time, not also \"" + a + "\"");
        } else {
            return Refuse("unknown option \"" + a + "\"");
        }
    }
    if (!path) return Refuse("no recording named");
    if (exportPath && !modbus) return Refuse("-o goes with -m");

    std::vector<uint8_t> data;
    // The whole recording as it is now; with -f the loop below reads what is added later.
    if (!ReadMore(path, &data)) {
        std::fprintf(stderr, "tavrelview: cannot read %s: %s\n", path, std::strerror(errno));
        return 2;
    }
    CaptureReader reader;
    CaptureReaderStart(&reader, data.data(), data.size());
    ViewState state;
    ViewStart(&state, &options);
    CaptureRecord record{};
    std::string out, exported;
    int result;
    bool modbusStarted = false, ended = false;
    for (;;) {
        // A copy of the reader before each record, so that a block cut short at the file's end can
        // be read again from its start once more bytes have arrived.
        CaptureReader before = reader;
        // Each result of 1 is one record; any other result ends the pass, a negative one being a
        // block the reader could not read.
        while ((result = CaptureNext(&reader, &record)) == 1) {
            before = reader;
            if (modbus) {
                // The speed is known once the interface has been read.
                if (!modbusStarted) {
                    // -b wins; otherwise the recorded speed, which is 0 when the description
                    // starts with no digits.
                    ViewModbusStart(&Modbus, baud ? baud : RecordedBaud(&reader), noReplyMs,
                                    exportPath ? &exported : nullptr);
                    modbusStarted = true;
                }
                ViewModbusRecord(&Modbus, &record, &out);
            } else {
                ViewRecord(&state, &reader, &record, &out);
            }
            // Keeps the buffer near 64 KiB on long recordings instead of holding all the text
            // until the end.
            if (out.size() > 65536) Write(&out);
            ended = ended || (record.Direction == CaptureNoDirection && record.Comment &&
                              std::string(record.Comment, record.CommentLength) == SessionEnded);
        }
        if (!follow || ended) break;
        // Following: a block that is cut short is still being written.
        if (result < 0) reader = before;
        Write(&out);
        std::this_thread::sleep_for(std::chrono::milliseconds(FollowPollMs));
        // The reader was given data's buffer, and appending to data could reallocate it under the
        // reader, so the new bytes go into a copy and the reader is moved to the copy before the
        // swap.
        std::vector<uint8_t> grown = data;
        if (!ReadMore(path, &grown)) break;
        if (grown.size() == data.size()) {
            // No new bytes: time still passes, so a frame or a request's wait for a reply may end;
            // the clock less half a second is passed, so nothing is taken as quiet that Tavrel may
            // not yet have written to disk.
            if (modbusStarted) ViewModbusIdle(&Modbus, MicrosNow() - RecordingLagUs, &out);
            continue;
        }
        CaptureReaderMove(&reader, grown.data(), grown.size());
        data.swap(grown);
    }
    // Without any record the state is started with -b's speed (0 when not given), so Finish prints
    // an empty table and the export still gets its header.
    if (modbus && !modbusStarted) ViewModbusStart(&Modbus, baud, noReplyMs, exportPath ? &exported : nullptr);
    if (modbus) ViewModbusFinish(&Modbus, &out);
    else ViewFinish(&state, &out);
    Write(&out);
    // With -f a block the reader could not read at the end counts as still being written and is
    // not reported; the lines before it have already been written either way.
    if (result < 0 && !follow) {
        std::fprintf(stderr, "tavrelview: %s: %s\n", path, reader.Error);
        return 1;
    }
    // The export is built in memory and written only after the whole recording has been shown.
    if (exportPath) {
        FILE *file = std::fopen(exportPath, "wb");
        bool written = file && std::fwrite(exported.data(), 1, exported.size(), file) == exported.size();
        // A failing fclose counts as a failed write, since buffered bytes are only written out
        // when the file is closed.
        if (file && std::fclose(file) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "tavrelview: cannot write %s: %s\n", exportPath, std::strerror(errno));
            return 2;
        }
    }
    return 0;
}
