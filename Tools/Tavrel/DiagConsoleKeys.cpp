// The engineer's keys: control keys run the tool's own commands, every
// other key (and the sequence of a special key) goes to the controller.
// Also the window geometry remembered per port, and the exit hook that
// closes the files when the program ends inside the receive loop.
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/Keys.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Prompts.h"
#include "Tools/Tavrel/Recording.h"
#include "Tools/Tavrel/SaveFiles.h"

#include "ZemriSub/Win32.h"
#include "ZemriSub/ZemriSub.h"
#include "platform/Platform.h"
#include "terminal/Console.h"
#include "terminal/Term.h"

const char DeleteKeySequence[] = "\x1b[3~";

DynamicString GeometryKey()
{
    DynamicString key = StringConcat(StringConstant("SOFTWARE\\Brevant\\Pondra\\Tavrel\\"), PortName);
    StringAppendChar(&key, '\\');
    return key;
}

static void SendConstant(const char *text) { SendText(StringConstant(text)); }

static void ToggleSaveFile()
{
    FilesEnter();
    bool wasOpen = SaveFileOpen != 0;
    if (wasOpen) CloseSaveFile();
    else OpenSaveFile(0);
    RecordSaveFileKey(wasOpen ? " off: " : SaveFileOpen ? " on: " : " not opened: ", SaveFileName);
    FilesLeave();
}

bool KeyCommand(uint8_t key)
{
    switch (key) {
    case KeyHelp: ShowHelp(); return true;
    case KeySaveFile: ToggleSaveFile(); return true;
    case KeyScreenshot: SendConstant("screen h\r"); return true;
    case KeyEchoTest: EchoTest(); return true;
    case KeyEchoServer: EchoServer(); return true;
    case KeyModbus: ModbusMonitor(); return true;
    case KeyTraceHistory: SendConstant("tracehistory\r"); return true;
    case KeySpeedTest: SpeedTest(); return true;
    case KeyClear: TermClearScreen(); return true;
    case KeyPlaceWindow: TermPlaceWindow(0, 0, 120, 60); return true;
    default: return false;
    }
}

// A key read from the queue: its command, or the key sent to the controller.
static void HandleKey(uint8_t key)
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    if (KeyCommand(key)) return;
    DynamicString keys = 0;
    StringAppendChar(&keys, key);
    if (key == 27) {
        // The rest of a special key's sequence is already queued.
        while (ConsoleKeyAvailable()) StringAppendChar(&keys, ConsoleGetKey());
        if (StringCompare(keys, StringConstant(DeleteKeySequence)) == 0) {
            RecordDeleteKey();
            TermClearScreen();
            StringRelease(&keys);
            return;
        }
    }
    SendText(keys);
    StringRelease(&keys);
}

// Ctrl+S and Ctrl+C are the window's own keys: each press it counted is
// recorded here, on the thread that writes the files.
static uint32_t PauseTogglesSeen = 0;
static uint32_t CopyPressesSeen = 0;

static void RecordWindowKeys()
{
    uint32_t toggles = PauseToggles;
    while (PauseTogglesSeen != toggles) {
        ++PauseTogglesSeen;
        RecordPauseKey((PauseTogglesSeen & 1) != 0);
    }
    uint32_t copies = CopyPresses;
    for (; CopyPressesSeen != copies; ++CopyPressesSeen) RecordCopyKey();
}

void PollKeyboard()
{
    RecordWindowKeys();
    if (!ConsoleKeyAvailable()) return;
    uint8_t key = ConsoleGetKey();
    // What crosses the line while a key is handled is marked as the key's
    // in the recording.
    RecordKeyBegin(key);
    HandleKey(key);
    RecordKeyEnd(key);
}

void SaveWindowGeometry()
{
    if (!TermTakeGeometryChanged()) return;
    SetLocation(DiagConsoleModuleName, __LINE__);
    int values[4];
    TermGetWindowRect(&values[0], &values[1], &values[2], &values[3]);
    static const char *const names[4] = {"X", "Y", "W", "H"};
    DynamicString key = GeometryKey();
    for (int i = 0; i < 4; ++i) {
        DynamicString path = StringConcat(key, StringConstant(names[i]));
        DynamicString text = 0;
        SIO sink = SioStringAppendSink(&text);
        SioPutInt(&sink, values[i]);
        RegSetUserString(path, text);
        StringRelease(&text);
        StringRelease(&path);
    }
    StringRelease(&key);
}

// Runs on the thread that ends the process: the main thread, or the window
// thread when the main thread did not answer a close (then the files are
// closed only if the main thread is not using them; when its use goes on
// longer than this waits, it closes them itself at the end of the use, if
// the process lasts that long).
void StopHandler()
{
    SIO sink = SioTimestampedConsoleSink();
    SioPutText(&sink, "\r\n-- stopped\r\n");
    // The files first: nothing received may be lost while the window waits.
    if (FilesTakeForClose(FilesHandOverMs) || FilesCloseAtTheEndOfTheUse()) CloseFilesQuietly();
    if (!WindowClosed) {
        TermShowWindow(ShowNormal);
        while (!WindowClosed) PlatSleepMs(50);
    }
}
