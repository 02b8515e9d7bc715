// tavrelview: prints a session recording (a capture file that Tavrel -R
// wrote beside its log) as lines of text or hex, with their times.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ViewFormat.h"
#include "ViewModbus.h"
#include "libGeneric/Capture.h"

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
               "  -m                  modbus RTU: the received bytes as frames, each with\n"
               "                      its analysis, and the table per slave at the end\n"
               "  -b BAUD             with -m: the line's speed (default: the recording's)\n"
               "  -n MS               with -m: no reply after MS milliseconds (1000)\n"
               "  -o FILE.pcapng      with -m: the frames as a capture Wireshark decodes\n"
               "                      as Modbus RTU\n"
               "Text: \\r \\n \\t \\e (ESC) \\\\ and \\xHH for the other control bytes.\n",
               to);
}

// The speed at the start of the interface's description ("9600 baud, ..."),
// 0 when it has none.
static uint32_t RecordedBaud(const CaptureReader *reader)
{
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
    unsigned long value = std::strtoul(text, &end, 10);
    *ok = *text && !*end && value >= low && value <= high;
    return value;
}

static ViewModbusState Modbus;

int main(int argc, char **argv)
{
    ViewOptions options = ViewDefaults();
    const char *path = nullptr;
    bool modbus = false, ok = true;
    uint32_t baud = 0, noReplyMs = 0;
    const char *exportPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (a == "-t" && next) {
            std::string t = argv[++i];
            if (t == "start") options.Time = ViewTimeStart;
            else if (t == "abs") options.Time = ViewTimeAbsolute;
            else if (t == "delta") options.Time = ViewTimeDelta;
            else return Usage(stderr), 2;
        } else if (a == "-x") {
            options.Hex = true;
        } else if (a == "-l") {
            options.SplitAtCR = true;
        } else if (a == "-g" && next) {
            char *end = nullptr;
            unsigned long ms = std::strtoul(argv[++i], &end, 10);
            if (!*argv[i] || *end || ms == 0 || ms > 86400000ul) return Usage(stderr), 2;
            options.GapMs = static_cast<uint32_t>(ms);
        } else if (a == "-d" && next) {
            std::string d = argv[++i];
            if (d == "rx") options.ShowSent = false;
            else if (d == "tx") options.ShowReceived = false;
            else return Usage(stderr), 2;
        } else if (a == "-q") {
            options.ShowEvents = false;
        } else if (a == "-m") {
            modbus = true;
        } else if (a == "-b" && next) {
            baud = static_cast<uint32_t>(Number(argv[++i], 1, 10000000, &ok));
            if (!ok) return Usage(stderr), 2;
        } else if (a == "-n" && next) {
            noReplyMs = static_cast<uint32_t>(Number(argv[++i], 1, 3600000, &ok));
            if (!ok) return Usage(stderr), 2;
        } else if (a == "-o" && next) {
            exportPath = argv[++i];
        } else if (!a.empty() && a[0] != '-' && !path) {
            path = argv[i];
        } else {
            return Usage(stderr), 2;
        }
    }
    if (!path || (exportPath && !modbus)) return Usage(stderr), 2;

    std::vector<uint8_t> data;
    if (!CaptureLoadFile(path, &data)) {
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
    bool modbusStarted = false;
    while ((result = CaptureNext(&reader, &record)) == 1) {
        if (modbus) {
            // The speed is known once the interface has been read.
            if (!modbusStarted) {
                ViewModbusStart(&Modbus, baud ? baud : RecordedBaud(&reader), noReplyMs,
                                exportPath ? &exported : nullptr);
                modbusStarted = true;
            }
            ViewModbusRecord(&Modbus, &record, &out);
        } else {
            ViewRecord(&state, &reader, &record, &out);
        }
        if (out.size() > 65536) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    if (modbus && !modbusStarted) ViewModbusStart(&Modbus, baud, noReplyMs, exportPath ? &exported : nullptr);
    if (modbus) ViewModbusFinish(&Modbus, &out);
    else ViewFinish(&state, &out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (exportPath) {
        FILE *file = std::fopen(exportPath, "wb");
        bool written = file && std::fwrite(exported.data(), 1, exported.size(), file) == exported.size();
        if (file && std::fclose(file) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "tavrelview: cannot write %s: %s\n", exportPath, std::strerror(errno));
            return 2;
        }
    }
    if (result < 0) {
        std::fprintf(stderr, "tavrelview: %s: %s\n", path, reader.Error);
        return 1;
    }
    return 0;
}
