// tavrelsim: a Pondra weighing controller on a serial line, for Tavrel to
// talk to when no controller is at hand. It makes a pty of its own (or opens
// a COM port), shows a banner and live readings when Tavrel opens the line,
// answers Tavrel's requests and typed commands, and plays the peer of each
// of Tavrel's comm-port tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimCommands.h"
#include "SimInput.h"
#include "SimLink.h"
#include "SimModes.h"
#include "SimPeers.h"
#include "SimPlayback.h"
#include "SimScale.h"
#include "SimTrace.h"
#include "ZemriSub/DynamicStrings.h"
#include "ZemriSub/ZemriSubPC.h"
#include "platform/Platform.h"
#include "platform/SimHost.h"

// Tavrel purges the line when it opens it: the banner waits this long.
constexpr uint32_t ConnectSettleMs = 300;

struct SimOptions {
    // True after --port and false after --pty; whichever of the two comes last wins, and OpenLink
    // takes one path or the other on this flag.
    bool usePort;
    uint16_t port;
    uint32_t baudRate;
    // Only an argument that parses as exactly 1 gives one stop bit; any other text, including "3"
    // or "x", gives 2.
    uint8_t stopBits;
    // Null unless --link was given; only the pty path reads it.
    const char *linkPath;
    // Every form of mode option adds to this list, and ParseOptions rejects more than one entry
    // after the loop.
    std::vector<std::string> modes;     // --mode lines, run at start
    std::vector<std::string> commands;  // --do lines, run at each connection
    bool banner;
    const char *play;  // a recording to play back instead of being a controller
    double speed;      // of the playback: 1 as recorded, 0 as fast as the line takes it
};

// Prints the help text; ParseOptions exits with status 0 right after it.
static void Usage()
{
    SimPrint(
        "Usage: tavrelsim [options]\n"
        "A Pondra W-200 weighing controller on a serial line, for Tavrel.\n"
        "  --pty              make a pty for Tavrel to open (the default; not on Windows)\n"
        "  --link PATH        also make PATH a symbolic link to the pty (for wine:\n"
        "                     $WINEPREFIX/dosdevices/com5, then: wine Tavrel.exe 5)\n"
        "  --port N           use COM port N instead (COM5, com5 and 5 alike)\n"
        "  --baud RATE        line speed of the COM port (115200)\n"
        "  --stop-bits N      1 or 2 (2)\n"
        "  --quiet            no live readings (for tests)\n"
        "  --interval MS      time between live readings (1000)\n"
        "  --start-delay MS   wait before a peer typed from the menu starts (5000)\n"
        "  --no-banner        no banner when Tavrel opens the line\n"
        "  --mode \"LINE\"      run a peer command from the start, until the simulator\n"
        "                     ends: \"echo\", \"echo corrupt 5\", \"echo drop 5\",\n"
        "                     \"echotest 16\", \"send 1500\", \"modbus\"\n"
        "  --echo, --echo-client, --send RATE, --modbus\n"
        "                     short for --mode echo, echotest, send RATE, modbus\n"
        "  --do \"LINE\"        run a menu command each time Tavrel opens the line\n"
        "  --play FILE        play back a recording of Tavrel -R: send the controller's\n"
        "                     side with its gaps, report where Tavrel's answers differ\n"
        "  --speed X          playback X times as fast (1); max: as fast as the line\n"
        "                     takes it\n"
        "  --help             this text\n"
        "Typed into Tavrel (lines ended by Enter): help shows the commands.\n");
}

// Accepts an optional "com" prefix in any letter case, then requires the rest to be a whole
// decimal number from 1 to 255. "COM5" and "5" give 5, "com300" fails the range check, "5x" fails
// because end stops at the x, and a bare "COM" fails on the empty remainder.
static bool PortNumber(const char *text, uint16_t *port)
{
    if ((text[0] == 'c' || text[0] == 'C') && (text[1] == 'o' || text[1] == 'O') && (text[2] == 'm' || text[2] == 'M'))
        text += 3;
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    if (!*text || !end || *end || value < 1 || value > 255) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

// Returns false after reporting the first bad option, and main then exits with 2. Single-value
// options overwrite earlier ones, --mode shorthands and --do append, and --quiet, --interval and
// --start-delay write the shared Settings directly instead of the options.
static bool ParseOptions(int argc, char **argv, SimOptions *options)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        // Checks that the option has a following argument and names the option in the report when
        // it does not; each caller then advances i past that argument.
        auto needs = [&](const char *what) {
            if (next) return true;
            SimReport("%s needs %s", a.c_str(), what);
            return false;
        };
        if (a == "--help" || a == "-h") {
            Usage();
            exit(0);
        } else if (a == "--pty") {
            options->usePort = false;
        } else if (a == "--link") {
            if (!needs("a path")) return false;
            options->linkPath = argv[++i];
        } else if (a == "--port") {
            if (!needs("a port number")) return false;
            if (!PortNumber(argv[++i], &options->port)) {
                SimReport("not a COM port number: %s", argv[i]);
                return false;
            }
            options->usePort = true;
        } else if (a == "--baud") {
            if (!needs("a rate")) return false;
            options->baudRate = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 10));
        } else if (a == "--stop-bits") {
            if (!needs("1 or 2")) return false;
            options->stopBits = static_cast<uint8_t>(atoi(argv[++i]) == 1 ? 1 : 2);
        } else if (a == "--quiet") {
            Settings.readings = false;
        } else if (a == "--interval") {
            if (!needs("milliseconds")) return false;
            long ms = atol(argv[++i]);
            // Clamped to at least 50 ms: "--interval 10" and non-numeric text (atol gives 0) both
            // become 50.
            Settings.intervalMs = static_cast<uint32_t>(ms < 50 ? 50 : ms);
        } else if (a == "--start-delay") {
            if (!needs("milliseconds")) return false;
            long ms = atol(argv[++i]);
            // A negative delay becomes 0, which makes a menu peer start at once.
            Settings.startDelayMs = static_cast<uint32_t>(ms < 0 ? 0 : ms);
        } else if (a == "--no-banner") {
            options->banner = false;
        } else if (a == "--mode") {
            if (!needs("a command line")) return false;
            options->modes.push_back(argv[++i]);
        } else if (a == "--echo") {
            options->modes.push_back("echo");
        } else if (a == "--echo-client") {
            options->modes.push_back("echotest");
        } else if (a == "--send") {
            if (!needs("a rate in bytes per second")) return false;
            options->modes.push_back(std::string("send ") + argv[++i]);
        } else if (a == "--modbus") {
            options->modes.push_back("modbus");
        } else if (a == "--play") {
            if (!needs("a recording")) return false;
            options->play = argv[++i];
        } else if (a == "--speed") {
            if (!needs("a factor or max")) return false;
            std::string value = argv[++i];
            char *end = nullptr;
            // "max" maps to speed 0, which the playback treats as sending with no waits. Any other
            // value must parse completely and lie above 0 and at most 1e6; !(speed > 0) also
            // rejects NaN. So "2.5" passes, while "0" and "2x" fail.
            double speed = value == "max" ? 0 : strtod(value.c_str(), &end);
            if (value != "max" && (!end || *end || !(speed > 0) || speed > 1e6)) {
                SimReport("--speed needs a factor above 0 or max, not %s", value.c_str());
                return false;
            }
            options->speed = speed;
        } else if (a == "--do") {
            if (!needs("a command line")) return false;
            options->commands.push_back(argv[++i]);
        } else {
            SimReport("unknown option %s (--help lists them)", a.c_str());
            return false;
        }
    }
    if (options->modes.size() > 1) {
        SimReport("one --mode at a time");
        return false;
    }
    return true;
}

// Opens the COM port or the pty and prints the device name the link reports. With a pty and --link
// it also reports the symbolic link that was made.
static bool OpenLink(const SimOptions *options)
{
    if (options->usePort) {
        if (!LinkOpenPort(options->port, options->baudRate, options->stopBits)) return false;
        char line[160];
        snprintf(line, sizeof line, "tavrelsim: controller on %s\n", LinkName());
        SimPrint(line);
        return true;
    }
    if (!LinkOpenPty(options->linkPath)) return false;
    char line[700];
    snprintf(line, sizeof line, "tavrelsim: controller on %s\n", LinkName());
    SimPrint(line);
    if (options->linkPath) SimReport("link %s -> %s", options->linkPath, LinkName());
    return true;
}

// Tavrel has opened the line: greet it, run the --do commands.
static void Greet(const SimOptions *options, uint32_t now)
{
    // A steady sender keeps its rate from the moment Tavrel is there.
    if (Mode.mode == ModeSender) SenderStart(Sender.rate, Sender.seconds, now);
    // Only the plain controller gets the banner and the --do commands; a peer mode keeps the line
    // free of anything but its own test data.
    if (Mode.mode != ModeNormal) return;
    if (options->banner) SimSend(BannerText());
    // These lines run with the last flag false, while the --mode lines in main run with true.
    for (const std::string &line : options->commands) RunCommand(line.c_str(), now, false);
}

// Exit codes: 2 for bad options or a failing --mode line, 1 when the line cannot be opened, the
// playback's status with --play, and 0 after a requested stop.
int main(int argc, char **argv)
{
    StringHeapCreate();
    ClockInit();
    PlatSimStopInstall();
    // Positional in the order of SimOptions' fields: a pty, 115200 baud, 2 stop bits, no link, the
    // banner on, no playback, and speed 1.
    SimOptions options{false, 0, 115200, 2, nullptr, {}, {}, true, nullptr, 1.0};
    if (!ParseOptions(argc, argv, &options)) return 2;
    if (!OpenLink(&options)) return 1;
    // Playback replaces the controller loop entirely: no scale, modes or readings run, and the
    // link is closed before returning.
    if (options.play) {
        int status = PlaybackRun(options.play, options.speed);
        LinkClose();
        return status;
    }

    ScaleInit(417);
    TraceEvent("POWER ON");
    uint32_t now = PlatTickCount();
    // Runs before Tavrel is on the line; a line RunCommand refuses closes the link and ends the
    // program with 2.
    for (const std::string &line : options.modes)
        if (!RunCommand(line.c_str(), now, true)) {
            LinkClose();
            return 2;
        }

    // The presence seen on the previous pass, so each pass can spot the moment Tavrel opens or
    // closes the line.
    bool peer = false;
    uint32_t peerSince = 0;
    bool greeted = false;
    uint32_t lastReading = now;
    uint8_t buffer[4096];
    while (!PlatSimStopRequested()) {
        now = PlatTickCount();
        bool present = LinkPeerPresent();
        // Opening edge: clearing greeted makes every new opening get its own settle wait and
        // greeting.
        if (present && !peer) {
            peerSince = now;
            greeted = false;
            SimReport("Tavrel opened the line");
            TraceEvent("HOST CONNECTED");
        } else if (!present && peer) {
            SimReport("Tavrel closed the line");
            TraceEvent("HOST GONE");
            InputReset();
            if (Mode.mode != ModeNormal && !Mode.persistent)
                ModeLeave(std::string(ModeName(Mode.mode)) + " ended: Tavrel closed the line", false);
        }
        peer = present;
        // Unsigned subtraction keeps the wait right across tick wrap. Opened at 1000, the greeting
        // waits while now is 1250 (250 < 300) and happens at 1300.
        if (peer && !greeted && now - peerSince >= ConnectSettleMs) {
            greeted = true;
            Greet(&options, now);
        }

        // Nothing is read or sent until Tavrel has settled on the line: what
        // comes before stays queued for the mode to take.
        bool ready = peer && greeted;
        int n = ready ? LinkRead(buffer, sizeof buffer) : 0;
        // A failed read skips the tick and the reading for this pass; presence is checked again
        // after the 500 ms pause.
        if (n < 0) {
            SimReport("the line failed; trying again");
            PlatSleepMs(500);
            continue;
        }
        if (n > 0) ModeBytes(buffer, n, now);
        // Ticks are held back until the greeting too, so countdowns and peer traffic only begin
        // once Tavrel has settled.
        if (ready) ModeTick(now);

        // The scale steps on every interval even with no one on the line, so readings keep
        // changing. A reading goes out only when the line is ready, readings are on, the plain
        // controller runs and InputLinePending returns false.
        if (now - lastReading >= Settings.intervalMs) {
            lastReading = now;
            ScaleStep();
            if (ready && Settings.readings && Mode.mode == ModeNormal && !InputLinePending(now))
                SimSendReading(ReadingLine());
        }
        // Sleeps only after an empty read so queued bytes are drained at once; peers poll every 1
        // ms to keep their timing tight.
        if (n <= 0) PlatSleepMs(Mode.mode == ModeNormal ? 5 : 1);
    }
    SimReport("stopped");
    LinkClose();
    return 0;
}
