// Start-up and shut-down of the diagnostic terminal, the top of the
// program: the command line, the remembered window geometry, the
// environment, title, colours and banner, the port, the log file, the
// receive loop.
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/Keys.h"
#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Prompts.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Recording.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Script.h"
#include "Tools/Tavrel/ScriptOutput.h"
#include "Tools/Tavrel/Settings.h"
#include "ZemriSub/NetPortName.h"
#include "ZemriSub/OS.h"
#include "ZemriSub/ValueHelpers.h"
#include "ZemriSub/Win32.h"
#include "ZemriSub/ZemriSubPC.h"
#include "libGeneric/StringUtility.h"
#include "platform/Platform.h"
#include "platform/PortDevice.h"
#include "platform/PortList.h"
#include "terminal/AppMain.h"
#include "terminal/Console.h"
#include "terminal/Term.h"

#include <cstring>

// The version of the banner.
constexpr int VersionMajor = 6;
constexpr int VersionMinor = 11;
constexpr int VersionRevision = 2;

// The port was given as a device path: its base name stands for the number.
static bool PortIsDevice = false;
// The port is served over the network: no lock file concerns it.
static bool PortIsNetwork = false;
// -L, /L, +L or --list: list the serial ports instead of opening one.
static bool ListRequested = false;

static void Put(const char *text) { SioPutText(&ConsoleOut, text); }
static void PutString(DynamicString value) { SioPutString(&ConsoleOut, value); }

// ------------------------------------------------------------ command line

static void PutPortLine(const char *line, void *)
{
    Put("\r\n");
    Put(line);
}

// The serial ports present, in the window.
static void ShowPortList()
{
    SetLocation(TavrelModuleName, __LINE__);
    Put("\r\n");
    Put("Serial ports:");
    if (PlatListPorts(PutPortLine, nullptr) == 0) {
        Put("\r\n");
        Put("No serial ports found");
    }
    Put("\r\n");
}

// No port on the command line: the help, then the ports there are.
static void MissingPort()
{
    ShowHelp();
    ShowPortList();
    FatalErrorPrompt(StringConstant("Incorrect arguments"));
}

// Signed decimal value of a text (leading blanks, optional "-", digits up to
// the first non-digit; 0 when there are none).
static int64_t DecimalValue(DynamicString text)
{
    SIO source = SioStringSource(&text);
    return SioReadInt(&source);
}

static void SetPortName(DynamicString name)
{
    StringAssign(&PortName, name);
}

// The name a device path stands for: its base name (ttyUSB0), with the
// folder's name before it when the base name is a bare number (/dev/pts/1
// is pts1).
static DynamicString DeviceName(DynamicString path)
{
    DynamicString name = FileNamePart(path);
    if (!AllDigits(name)) return name;
    int16_t length = StringLength(path);
    int16_t end = static_cast<int16_t>(length - StringLength(name) - 1);
    DynamicString folder = Left(path, end > 0 ? end : 0);
    DynamicString folderName = FileNamePart(folder);
    DynamicString joined = StringConcat(folderName, name);
    StringRelease(&folderName);
    StringRelease(&folder);
    StringRelease(&name);
    return joined;
}

// A port argument: 3, COM3, com3; on systems with device paths also the
// device itself.
static void TakePort(DynamicString argument)
{
    PortIsNetwork = IsNetPortName(StringText(argument));
    if (PortIsNetwork) {
        // rfc2217://HOST:PORT, tcp://HOST:PORT: named after host and port;
        // a name that is not right leaves no port, as a missing one.
        NetPortAddress address;
        PortNumber = 0;
        PortIsDevice = false;
        if (!ParseNetPortName(StringText(argument), &address)) return;
        PortNumber = static_cast<int16_t>(BindNetCommPort(StringText(argument)));
        char name[NetHostLimit + 8];
        NetPortFileName(&address, name, sizeof name);
        DynamicString text = StringFromBuffer(name, static_cast<int16_t>(std::strlen(name)));
        SetPortName(text);
        StringRelease(&text);
        return;
    }
    if (PlatPortIsDevicePath(StringText(argument))) {
        PortNumber = static_cast<int16_t>(PlatBindPortDevice(StringText(argument)));
        PortIsDevice = true;
        DynamicString name = DeviceName(argument);
        SetPortName(name);
        StringRelease(&name);
        return;
    }
    DynamicString number = 0;
    StringAssign(&number, argument);
    DynamicString head = Left(argument, 3);
    DynamicString upper = UpperCase(head);
    if (StringLength(argument) > 3 && StringCompare(upper, StringConstant("COM")) == 0) {
        DynamicString rest = MidToEnd(argument, 3);
        StringAssign(&number, rest);
        StringRelease(&rest);
    }
    PortNumber = static_cast<int16_t>(DecimalValue(number));
    PortIsDevice = false;
    DynamicString name = StringConcat(StringConstant("COM"), 0);
    SIO sink = SioStringAppendSink(&name);
    SioPutInt(&sink, PortNumber);
    SetPortName(name);
    StringRelease(&name);
    StringRelease(&upper);
    StringRelease(&head);
    StringRelease(&number);
}

// One option letter with its value.
static void TakeOption(uint8_t letter, DynamicString value)
{
    SetLocation(TavrelModuleName, __LINE__);
    switch (letter) {
    case 'B':
        BaudRate = static_cast<int32_t>(DecimalValue(value));
        BaudRateGiven = 1;
        break;
    case 'P':
        if (StringCompare(value, StringConstant("0")) == 0) Parity = 0;
        else if (StringCompare(value, StringConstant("1")) == 0) Parity = 1;
        else BadArguments();
        break;
    case 'S':
        if (StringCompare(value, StringConstant("1")) == 0) {
            StopBits = 1;
            Put("\r\n");
            Put("1 stop bit selected");
        } else if (StringCompare(value, StringConstant("2")) == 0) {
            StopBits = 2;
            Put("\r\n");
            Put("2 stop bits selected");
        } else {
            BadArguments();
        }
        break;
    case 'T':
        StringAssign(&Title, value);
        break;
    case 'N':
        ModbusNoReplyMs = static_cast<uint32_t>(DecimalValue(value));
        if (ModbusNoReplyMs == 0) BadArguments();
        break;
    case 'C':
    case 'K': {
        SIO source = SioStringSource(&value);
        uint32_t colour = static_cast<uint32_t>(SioReadHex(&source, 4));
        if (letter == 'C') TextColour = colour;
        else BackgroundColour = colour;
        break;
    }
    case 'X':
        StringAssign(&ScriptFile, value);
        break;
    case 'D':
        ScriptLimitSeconds = static_cast<int32_t>(DecimalValue(value));
        break;
    default:
        BadArguments();
    }
}

static bool TakesValue(uint8_t letter)
{
    return letter == 'B' || letter == 'P' || letter == 'S' || letter == 'T' || letter == 'C' || letter == 'K' ||
           letter == 'X' || letter == 'D' || letter == 'N';
}

// Option letters that take no value: the letters after one are options too
// ("-rb9600").
static bool IsFlag(uint8_t letter) { return letter == 'L' || letter == 'R' || letter == 'U' || letter == 'A'; }

static void TakeFlag(uint8_t letter)
{
    if (letter == 'L') ListRequested = true;
    if (letter == 'R') RecordSession = 1;
    if (letter == 'U') ScriptUnrestricted = 1;
    if (letter == 'A') ModbusAnalyse = 1;
}

// The list option as Linux users write it.
static bool IsLongList(const char *argument) { return std::strcmp(argument, "--list") == 0; }

// Whether the arguments hold the option letter `wanted` (as written when
// `exact`, else in either case), read by the rules of ParseCommandLine: a
// value of another option is not a letter.
static bool OptionInArguments(int argc, char **argv, uint8_t wanted, bool exact)
{
    for (int index = 1; index < argc; ++index) {
        const char *text = argv[index];
        if (!text) continue;
        if (IsLongList(text)) {
            if (wanted == 'L') return true;
            continue;
        }
        bool option = (text[0] == '-' || text[0] == '/' || text[0] == '+') && !PlatPortIsDevicePath(text);
        if (!option) continue;
        for (size_t pos = 1; text[pos]; ++pos) {
            uint8_t letter = ToUpper(static_cast<uint8_t>(text[pos]));
            if (exact ? text[pos] == static_cast<char>(wanted) : letter == wanted) return true;
            if (IsFlag(letter)) continue;
            if (!TakesValue(letter)) return false;  // bad arguments: the window says so
            if (!text[pos + 1]) ++index;
            break;
        }
    }
    return false;
}

static void PutPortLineOut(const char *line, void *)
{
    PlatWriteStdout(line, static_cast<int>(std::strlen(line)));
    PlatWriteStdout("\n", 1);
}

// Whether the arguments ask for the port list.
static bool ListInArguments(int argc, char **argv) { return OptionInArguments(argc, argv, 'L', false); }

bool AppRunScriptWithoutWindow(int argc, char **argv, int *)
{
    // The port list, when also asked for, comes first as always.
    if (ListInArguments(argc, argv) || !OptionInArguments(argc, argv, 'X', true)) return false;
    // The session without its window: the console on standard output, until
    // the script ends (AppMain never returns).
    ClockInit();
    ScreenLockInit();
    RunWithoutWindow = 1;
    ScriptConsoleToStdout();
    AppMain(argc, argv);
    PlatExit(2);
}

bool AppRunWithoutWindow(int argc, char **argv, int *status)
{
    if (!ListInArguments(argc, argv)) return false;
    if (PlatListPorts(PutPortLineOut, nullptr) == 0) {
        static const char none[] = "No serial ports found\n";
        PlatWriteStderr(none, static_cast<int>(sizeof none - 1));
    }
    *status = 0;
    return true;
}

void ParseCommandLine()
{
    SetLocation(TavrelModuleName, __LINE__);
    BaudRate = 115200;
    Parity = 0;
    int count = ArgCount();
    for (int index = 1; index < count; ++index) {
        DynamicString argument = ArgString(static_cast<int16_t>(index));
        const char *text = StringText(argument);
        int16_t length = StringLength(argument);
        if (IsLongList(text)) {
            ListRequested = true;
            StringRelease(&argument);
            continue;
        }
        bool option = length > 0 && (text[0] == '-' || text[0] == '/' || text[0] == '+') &&
                      !PlatPortIsDevicePath(text);
        if (!option) {
            TakePort(argument);
            StringRelease(&argument);
            continue;
        }
        for (int16_t pos = 1; pos < length; ++pos) {
            uint8_t letter = ToUpper(static_cast<uint8_t>(text[pos]));
            if (IsFlag(letter)) {
                TakeFlag(letter);
                continue;
            }
            if (!TakesValue(letter)) BadArguments();
            DynamicString value = 0;
            if (pos + 1 < length) {
                value = MidToEnd(argument, static_cast<int16_t>(pos + 1));
            } else {
                if (index + 1 >= count) BadArguments();
                ++index;
                value = ArgString(static_cast<int16_t>(index));
            }
            TakeOption(letter, value);
            StringRelease(&value);
            break;  // the value ends the argument
        }
        StringRelease(&argument);
    }
}

// ----------------------------------------------------------------- start-up

// The four geometry values, when all are present.
static void RestoreGeometry()
{
    SetLocation(TavrelModuleName, __LINE__);
    static const char *const names[4] = {"X", "Y", "W", "H"};
    int values[4] = {};
    int present = 0;
    DynamicString key = GeometryKey();
    for (int i = 0; i < 4; ++i) {
        DynamicString path = StringConcat(key, StringConstant(names[i]));
        DynamicString text = RegGetUserString(path);
        if (StringLength(text) > 0) {
            values[i] = static_cast<int>(DecimalValue(text));
            ++present;
        }
        StringRelease(&text);
        StringRelease(&path);
    }
    StringRelease(&key);
    if (present == 4) TermMoveWindow(values[0], values[1], values[2], values[3]);
}

static void ApplyEnvironment()
{
    SetLocation(TavrelModuleName, __LINE__);
    DynamicString lockDir = GetEnv(StringConstant("PONDRALOCKDIR"));
    if (StringLength(lockDir) > 0 && !PortIsNetwork) {
        Put("\r\n");
        Put("Using PONDRALOCKDIR=");
        PutString(lockDir);
        DynamicString name = StringConcat(lockDir, 0);
        uint8_t last = static_cast<uint8_t>(StringText(lockDir)[StringLength(lockDir) - 1]);
        if (last != '\\' && last != '/' && last != ':') StringAppendChar(&name, OsPathSeparator);
        StringAppend(&name, StringConstant("lockPondraCommPort"));
        if (PortIsDevice) {
            StringAppend(&name, PortName);
        } else {
            SIO sink = SioStringAppendSink(&name);
            SioPutInt(&sink, PortNumber);
        }
        StringAssign(&LockFileName, name);
        StringRelease(&name);
    }
    StringRelease(&lockDir);

    if (!BaudRateGiven) {
        DynamicString baud = GetEnv(StringConstant("PONDRABAUDRATE"));
        if (StringLength(baud) > 0) {
            Put("\r\n");
            Put("Using PONDRABAUDRATE=");
            PutString(baud);
            BaudRate = static_cast<int32_t>(DecimalValue(baud));
            BaudRateGiven = 1;
        }
        StringRelease(&baud);
    }
}

static void SetTitleAndColours()
{
    SetLocation(TavrelModuleName, __LINE__);
    int16_t length = StringLength(Title);
    if (length == 0) StringAssign(&Title, StringConstant(" "));
    else if (StringText(Title)[length - 1] != ' ') StringAppendChar(&Title, ' ');
    DynamicString title = StringConcat(Title, PortName);
    SIO sink = SioStringAppendSink(&title);
    SioPutChar(&sink, ' ');
    SioPutInt(&sink, BaudRate);
    SioPutText(&sink, " (Ctrl+H for help)");
    TermSetTitle(title);
    StringRelease(&title);

    TermSetTextRGB((TextColour >> 16) & 0xFF, (TextColour >> 8) & 0xFF, TextColour & 0xFF);
    TermSetBackRGB((BackgroundColour >> 16) & 0xFF, (BackgroundColour >> 8) & 0xFF, BackgroundColour & 0xFF);
}

static void ShowBanner()
{
    Put("\r\n");
    Put("Tavrel");
    Put(" ");
    SioPutInt(&ConsoleOut, VersionMajor);
    Put(".");
    SioPutIntFormatted(&ConsoleOut, VersionMinor, FMT_ZERO_PAD, 0, 2, 0, 0);
    Put("r");
    SioPutIntFormatted(&ConsoleOut, VersionRevision, FMT_ZERO_PAD, 0, 2, 0, 0);
    Put(" ");
    PutString(PortName);
    Put(" ");
    SioPutInt(&ConsoleOut, BaudRate);
}

// The port could not be opened: one line saying why, when the user can do
// something about it; the receive loop then waits for the port as always.
static void ExplainOpenFailure(int code)
{
    char line[640];
    if (!CommPortOpenProblem(static_cast<uint16_t>(PortNumber), static_cast<uint32_t>(BaudRate), code, line,
                             sizeof line))
        return;
    Put("\r\n");
    Put(line);
}

// A termination request from the system: the same as closing the window.
static void StopRequested() { WindowClosed = true; }

int AppMain(int argc, char **argv)
{
    SetProgramArguments(argc, argv);
    RunModuleInitialisers();
    SetLocation(TavrelModuleName, __LINE__);
    PlatCatchStopSignals(StopRequested);
    TermSetColumns(150);
    TermClearScreen();
    ParseCommandLine();
    if (ListRequested) {
        // In the window, as the help: the list waits for a key.
        TermSetTitle(StringConstant("Tavrel: serial ports"));
        ShowPortList();
        Put("\r\n");
        Put("Press Enter key to continue");
        ConsoleGetKeyEcho();
        Put("\r\n");
        PlatExit(0);
    }
    if (PortNumber == 0) MissingPort();
    RestoreGeometry();
    ApplyEnvironment();
    SetTitleAndColours();
    ShowBanner();
    MessageHook = IgnoreMessage;
    PortHandle = OpenPort();
    if (PortHandle == InvalidCommPort) ExplainOpenFailure(LastErrorCode());
    SetUpLogFile();
    ScriptStart();

    SetExitHook(StopHandler);
    PlatSetExitWaitHook(FilesLetGo);
    FilesSetCloser(CloseFilesQuietly);
    ReceiveLoop();
    // The window was closed: the process ends here, on the thread that
    // writes the files, as every close ends it (the exit hook closes them).
    SetLocation(TavrelModuleName, __LINE__);
    PlatExit(1);
}
