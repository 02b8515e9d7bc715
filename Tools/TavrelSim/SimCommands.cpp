// The command table, the menu and the dispatch.
#include "SimCommands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SimFiles.h"
#include "SimInBand.h"
#include "SimLink.h"
#include "SimModes.h"
#include "SimPeers.h"
#include "SimScale.h"
#include "SimScreenshot.h"
#include "SimState.h"
#include "SimTrace.h"

SimSettings Settings = {true, 1000, 5000};

static long Number(const CommandArgs *args, int index, long fallback, long low, long high)
{
    if (index >= args->count || args->words[index].empty()) return fallback;
    char *end = nullptr;
    long value = strtol(args->words[index].c_str(), &end, 10);
    if (!end || *end) return fallback;
    return value < low ? low : value > high ? high : value;
}

static std::string Word(const CommandArgs *args, int index, const char *fallback)
{
    return index < args->count && !args->words[index].empty() ? args->words[index] : fallback;
}

// A text to the peer in a colour of its own, on a line of its own.
static void Say(const std::string &text, const char *colour = "1;36")
{
    SimSend(std::string("\r\n\x1b[") + colour + "m" + text + PlainColours + "\r\n");
}

static void RunHelp(const CommandArgs *, uint32_t) { SimSend(MenuText()); }
static void RunBanner(const CommandArgs *, uint32_t) { SimSend(BannerText()); }

static void RunQuiet(const CommandArgs *, uint32_t)
{
    Settings.readings = false;
    Say("Live readings off (live turns them on).");
}

static void RunLive(const CommandArgs *, uint32_t)
{
    Settings.readings = true;
    Say("Live readings on.");
}

static void RunZero(const CommandArgs *, uint32_t)
{
    if (ScaleZero()) Say("Zero set.");
    else Say("Zero refused: in motion or outside 2 % of capacity.", "1;31");
}

static void RunTare(const CommandArgs *, uint32_t)
{
    if (ScaleTare()) Say("Tare " + FormatKg(Scale.tare) + " kg.");
    else Say("Tare refused: in motion.", "1;31");
}

static void RunCheck(const CommandArgs *, uint32_t)
{
    ScaleCheckMode();
    Say("Check mode: filling stopped, platform empty.");
}

static void RunWeigh(const CommandArgs *, uint32_t)
{
    Say("Test weight " + FormatKg(ScaleTestWeight()) + " kg");
    SimReport("weighed the test weight: %s kg", FormatKg(ScaleTestWeight()).c_str());
}

static void RunWeighError(const CommandArgs *args, uint32_t)
{
    Scale.checkError = static_cast<int32_t>(Number(args, 0, 0, -100000, 100000));
    SimReport("the test weight reads %d g off", static_cast<int>(Scale.checkError));
}

static int GraphFrom = 0;

static void RunGraph(const CommandArgs *args, uint32_t)
{
    int lines = static_cast<int>(Number(args, 0, 25, 1, 1000));
    SimSend(GraphMessage(lines, GraphFrom));
    GraphFrom += lines;
    SimReport("sent %d graph lines (ESC G)", lines);
}

static void RunTime(const CommandArgs *, uint32_t)
{
    SimSend(TimestampMessage());
    SimReport("sent a time stamp (ESC T)");
}

static void Session(const char *kind, const CommandArgs *args, const char *name)
{
    std::string file = Word(args, 0, name);
    int lines = static_cast<int>(Number(args, 1, 10, 1, 10000));
    SimSend(SaveSessionMessage(kind, file, lines));
    SimReport("sent a save-file session (%s) named %s, %d lines", kind, file.c_str(), lines);
}

static void RunLogSession(const CommandArgs *args, uint32_t) { Session("log", args, "weighlog"); }
static void RunCsvSession(const CommandArgs *args, uint32_t) { Session("csv", args, "batch.txt"); }
static void RunEscSession(const CommandArgs *args, uint32_t) { Session("esc", args, "session"); }

static void RunScreen(const CommandArgs *, uint32_t)
{
    std::string message = DisplayScreenshotMessage();
    SimSend(message);
    SimReport("sent a screenshot (ESC S, %dx%d, %u bytes)", 320, 240, static_cast<unsigned>(message.size()));
    TraceEvent("SCREENSHOT");
}

static void RunTrace(const CommandArgs *, uint32_t)
{
    SimSend(TraceHistoryText());
    SimReport("sent the trace history");
}

static void RunCsv(const CommandArgs *args, uint32_t)
{
    std::string name = Word(args, 0, "weighlog");
    int rows = static_cast<int>(Number(args, 1, 20, 0, 100000));
    std::string text = WeighingLogCsv(rows);
    SimSend(CsvFileMessage(name, text));
    SimReport("sent a CSV file (ESC C) named %s, %u bytes", name.c_str(), static_cast<unsigned>(text.size()));
}

static void RunBin(const CommandArgs *args, uint32_t)
{
    std::string name = Word(args, 0, "calib.bin");
    int size = static_cast<int>(Number(args, 1, 1000, 0, 64 * 1024 * 1024));
    SimSend(BinaryFileMessage(name, CalibrationRecord(size)));
    SimReport("sent a binary file (ESC F) named %s, %d bytes", name.c_str(), size);
}

static void RunPut(const CommandArgs *args, uint32_t)
{
    std::string message = StatePutMessage(args->rest);
    SimSend(message);
    if (message.size() <= 3) SimReport("sent a state-data put of nothing (delete)");
    else SimReport("sent a state-data put of \"%s\"", message.substr(3, message.size() - 5).c_str());
}

static void RunGet(const CommandArgs *, uint32_t)
{
    SimSend(StateGetMessage());
    SimReport("sent a state-data get");
}

// A kind by name, or the next in turn when none is named.
static const char *Kind(const CommandArgs *args, const char *const *kinds, int *turn)
{
    if (args->count > 0) {
        for (int i = 0; kinds[i]; ++i)
            if (args->words[0] == kinds[i]) return kinds[i];
        return nullptr;
    }
    int n = 0;
    while (kinds[n]) ++n;
    return kinds[(*turn)++ % n];
}

static std::string KindList(const char *const *kinds)
{
    std::string list;
    for (int i = 0; kinds[i]; ++i) list += std::string(i ? ", " : "") + kinds[i];
    return list;
}

static void RunBadShot(const CommandArgs *args, uint32_t)
{
    static int turn = 0;
    const char *kind = Kind(args, BadScreenshotKinds, &turn);
    std::string what;
    std::string message = kind ? BadScreenshotMessage(kind, &what) : "";
    if (message.empty()) {
        Say("badshot takes one of: " + KindList(BadScreenshotKinds), "1;31");
        return;
    }
    Say("Bad screenshot (" + std::string(kind) + "): " + what, "1;35");
    SimSend(message);
    SimReport("sent a bad screenshot: %s", what.c_str());
}

static void RunBadFile(const CommandArgs *args, uint32_t)
{
    static int turn = 0;
    const char *kind = Kind(args, BadFileKinds, &turn);
    std::string what;
    std::string message = kind ? BadFileMessage(kind, static_cast<int>(Number(args, 1, 20, 1, 64)), &what) : "";
    if (message.empty()) {
        Say("badfile takes one of: " + KindList(BadFileKinds), "1;31");
        return;
    }
    Say("Bad file (" + std::string(kind) + "): " + what, "1;35");
    SimSend(message);
    SimReport("sent a bad file: %s", what.c_str());
}

// A peer started from the menu announces itself and waits a moment, so that
// the engineer can start the matching test in Tavrel.
static void StartPeer(SimMode mode, const CommandArgs *args, uint32_t now, const std::string &what,
                      const char *tavrelKey)
{
    uint32_t delay = args->persistent ? 0 : Settings.startDelayMs;
    if (!args->persistent) {
        char text[256];
        snprintf(text, sizeof text, "%s starts in %u s: press %s in Tavrel now. Type stop to end it.", what.c_str(),
                 delay / 1000, tavrelKey);
        Say(text, "1;33");
    }
    SimReport("%s%s", what.c_str(), args->persistent ? " (until the simulator ends)" : "");
    ModeEnter(mode, args->persistent, delay, now);
}

static void RunEcho(const CommandArgs *args, uint32_t now)
{
    std::string kind = Word(args, 0, "");
    EchoFault fault = kind == "corrupt" ? EchoFaultCorrupt : kind == "drop" ? EchoFaultDrop : EchoFaultNone;
    if (fault == EchoFaultNone && !kind.empty()) {
        Say("echo takes: corrupt N or drop N (or nothing)", "1;31");
        return;
    }
    uint32_t packet = static_cast<uint32_t>(Number(args, 1, 5, 1, 1000000));
    std::string what = "Echo server";
    if (fault != EchoFaultNone) what += " (" + kind + "s packet " + std::to_string(packet) + ")";
    // The echo server only answers: it can start at once.
    if (!args->persistent) Say(what + " ready: start the echo test in Tavrel (Ctrl+Q). Type stop to end it.", "1;33");
    SimReport("%s%s", what.c_str(), args->persistent ? " (until the simulator ends)" : "");
    EchoServerStart(fault, packet, now);
    ModeEnter(ModeEchoServer, args->persistent, 0, now);
}

static void RunEchoTest(const CommandArgs *args, uint32_t now)
{
    int size = static_cast<int>(Number(args, 0, 16, 1, EchoPacketMax));
    uint32_t delay = static_cast<uint32_t>(Number(args, 1, 100, 0, 60000));
    uint32_t count = static_cast<uint32_t>(Number(args, 2, 0, 0, 100000000));
    char what[160];
    snprintf(what, sizeof what, "Echo-test client (packet size %d, %u ms between packets%s)", size, delay,
             count ? (", " + std::to_string(count) + " packets").c_str() : "");
    StartPeer(ModeEchoClient, args, now, what, "Ctrl+R and enter a gap of 20 to 100 ms");
    EchoClientStart(size, delay, count, Mode.startAt);
}

static void RunSend(const CommandArgs *args, uint32_t now)
{
    uint32_t rate = static_cast<uint32_t>(Number(args, 0, 1500, 1, 100000000));
    uint32_t seconds = static_cast<uint32_t>(Number(args, 1, args->persistent ? 0 : 30, 0, 1000000));
    char what[160];
    if (seconds) snprintf(what, sizeof what, "Steady sender (%u bytes/s for %u s)", rate, seconds);
    else snprintf(what, sizeof what, "Steady sender (%u bytes/s)", rate);
    StartPeer(ModeSender, args, now, what, "Ctrl+W");
    SenderStart(rate, seconds, Mode.startAt);
}

static void RunModbus(const CommandArgs *args, uint32_t now)
{
    uint32_t cycles = static_cast<uint32_t>(Number(args, 0, args->persistent ? 0 : 5, 0, 1000000));
    uint32_t gap = static_cast<uint32_t>(Number(args, 1, 100, 5, 60000));
    char what[160];
    snprintf(what, sizeof what, "Modbus source (%s%u ms between frames)",
             cycles ? (std::to_string(cycles) + " cycles of 7 frames, ").c_str() : "", gap);
    StartPeer(ModeModbus, args, now, what, "Ctrl+B");
    ModbusStart(cycles, gap, Mode.startAt);
}

static void RunModbusLine(const CommandArgs *args, uint32_t now)
{
    uint32_t cycles = static_cast<uint32_t>(Number(args, 0, args->persistent ? 0 : 3, 0, 1000000));
    uint32_t turnaround = static_cast<uint32_t>(Number(args, 1, 5, 0, 1000));
    char what[160];
    snprintf(what, sizeof what, "Modbus line (%s slaves answering after %u ms)",
             cycles ? (std::to_string(cycles) + " cycles,").c_str() : "", turnaround);
    StartPeer(ModeModbus, args, now, what, "Ctrl+B (tavrel -a)");
    ModbusLineStart(cycles, turnaround, Mode.startAt);
}

static void RunStop(const CommandArgs *, uint32_t)
{
    if (Mode.mode == ModeNormal) Say("Nothing to stop.");
    else ModeLeave(std::string(ModeName(Mode.mode)) + " stopped");
}

const SimCommand SimCommands[] = {
    {"help", "", "this menu (also menu or ?)", RunHelp},
    {"menu", "", nullptr, RunHelp},
    {"?", "", nullptr, RunHelp},
    {"banner", "", "the banner again", RunBanner},
    {"quiet", "", "live readings off", RunQuiet},
    {"live", "", "live readings on", RunLive},
    {"zero", "", "zero the scale", RunZero},
    {"tare", "", "take the gross weight as tare", RunTare},
    {"check", "", "check weighing: filling stops, the platform empties and settles", RunCheck},
    {"weigh", "", "weigh the 10 kg test weight", RunWeigh},
    {"weigherror", "[G]", "the test weight reads G grams off (0: right again)", RunWeighError},
    {"graph", "[N]", "N graph lines (ESC G), 25 without N", RunGraph},
    {"time", "", "a time stamp (ESC T)", RunTime},
    {"logsession", "[NAME] [LINES]", "#LOGON NAME, readings, #LOGOFF", RunLogSession},
    {"csvsession", "[NAME] [LINES]", "#CSVON NAME, CSV lines, #CSVOFF", RunCsvSession},
    {"escsession", "[NAME] [LINES]", "ESC L NAME, readings, ESC L closing", RunEscSession},
    {"screen", "h", "a screenshot of the display (ESC S; Ctrl+P)", RunScreen},
    {"tracehistory", "", "the trace history (Ctrl+T)", RunTrace},
    {"csv", "[NAME] [ROWS]", "the weighing log as a CSV file (ESC C)", RunCsv},
    {"bin", "[NAME] [BYTES]", "a calibration record as a binary file (ESC F)", RunBin},
    {"put", "[TEXT]", "state data put (ESC $), nothing deletes", RunPut},
    {"get", "", "state data get; the reply is shown", RunGet},
    {"badshot", "[KIND]", "a bad screenshot: type bpp header count table big offset overshoot short",
     RunBadShot},
    {"badfile", "[KIND] [MB]", "a bad file: climb absolute drive csvclimb longname big", RunBadFile},
    {"echo", "[corrupt|drop N]", "echo server for Tavrel's echo test (Ctrl+Q)", RunEcho},
    {"echotest", "[SIZE] [MS] [N]", "echo-test client for Tavrel's echo server (Ctrl+R)", RunEchoTest},
    {"send", "[RATE] [SECONDS]", "steady sender for Tavrel's speed test (Ctrl+W)", RunSend},
    {"modbus", "[CYCLES] [MS]", "modbus frames for Tavrel's modbus monitor (Ctrl+B)", RunModbus},
    {"modbusline", "[CYCLES] [MS]", "a modbus master and slaves answering after MS ms, for tavrel -a", RunModbusLine},
    {"stop", "", "end the echo, echotest, send or modbus peer", RunStop},
    {nullptr, nullptr, nullptr, nullptr},
};

std::string BannerText()
{
    return std::string("\r\n\x1b[1;37;44m  PONDRA W-200  weighing controller  ") + PlainColours + "\r\n" +
           "\x1b[36m  firmware 3.14.2   S/N 00417   60 kg x 1 g   (simulated by tavrelsim)" + PlainColours +
           "\r\n" + "\x1b[32m  Type help and Enter for the commands." + PlainColours + "\r\n";
}

std::string MenuText()
{
    std::string text = std::string("\r\n\x1b[1;36mW-200 commands") + PlainColours + " (type one and Enter)\r\n";
    for (const SimCommand *c = SimCommands; c->name; ++c) {
        if (!c->help) continue;
        char line[200];
        char usage[48];
        snprintf(usage, sizeof usage, "%s %s", c->name, c->arguments);
        snprintf(line, sizeof line, "  \x1b[1;33m%-30s%s %s\r\n", usage, PlainColours, c->help);
        text += line;
    }
    return text;
}

static bool SameName(const std::string &typed, const char *name)
{
    if (typed.size() != strlen(name)) return false;
    for (size_t i = 0; i < typed.size(); ++i)
        if (tolower(static_cast<unsigned char>(typed[i])) != name[i]) return false;
    return true;
}

bool RunCommand(const char *line, uint32_t now, bool persistent)
{
    std::string text = line;
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return true;
    size_t end = text.find(' ', start);
    std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    CommandArgs args{};
    args.persistent = persistent;
    if (end != std::string::npos) {
        size_t restStart = text.find_first_not_of(' ', end);
        if (restStart != std::string::npos) args.rest = text.substr(restStart);
    }
    for (size_t at = 0; at < args.rest.size() && args.count < CommandWordsMax;) {
        size_t next = args.rest.find(' ', at);
        std::string word = args.rest.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!word.empty()) args.words[args.count++] = word;
        if (next == std::string::npos) break;
        at = next + 1;
    }
    for (const SimCommand *c = SimCommands; c->name; ++c) {
        if (!SameName(name, c->name)) continue;
        // While a peer runs, the line belongs to it: only stop is taken.
        if (Mode.mode != ModeNormal && c->run != RunStop) {
            SimReport("%s ignored while the %s runs (type stop)", c->name, ModeName(Mode.mode));
            return true;
        }
        SimReport("command: %s", text.c_str() + start);
        c->run(&args, now);
        return true;
    }
    std::string shown;
    for (char ch : name.substr(0, 40)) shown.push_back(ch >= 0x20 && ch < 0x7F ? ch : '?');
    SimReport("unknown command: %s", shown.c_str());
    if (Mode.mode == ModeNormal) Say("Unknown command: " + shown + " (type help)", "1;31");
    return false;
}
