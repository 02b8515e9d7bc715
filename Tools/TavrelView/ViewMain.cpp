// tavrelview: prints a session recording (a capture file that Tavrel -R
// wrote beside its log) as lines of text or hex, with their times.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ViewFormat.h"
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

int main(int argc, char **argv)
{
    ViewOptions options = ViewDefaults();
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if ((a == "-t" || a == "-g" || a == "-d") && !next) {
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
        } else if (!a.empty() && a[0] != '-' && !path) {
            path = argv[i];
        } else if (!a.empty() && a[0] != '-') {
            return Refuse("one recording at a time, not also \"" + a + "\"");
        } else {
            return Refuse("unknown option \"" + a + "\"");
        }
    }
    if (!path) return Refuse("no recording named");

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
    std::string out;
    int result;
    while ((result = CaptureNext(&reader, &record)) == 1) {
        ViewRecord(&state, &reader, &record, &out);
        if (out.size() > 65536) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    ViewFinish(&state, &out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (result < 0) {
        std::fprintf(stderr, "tavrelview: %s: %s\n", path, reader.Error);
        return 1;
    }
    return 0;
}
