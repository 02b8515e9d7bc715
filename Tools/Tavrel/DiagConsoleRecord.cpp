// The session recording: the capture writer fed from the places where the
// program reads and writes the port, its events named, and a file that
// fails given up with one console line.
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/Keys.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Recording.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Settings.h"

#include "ZemriSub/OS.h"
#include "libGeneric/Capture.h"
#include "libGeneric/StringUtility.h"
#include "platform/Platform.h"

uint8_t RecordSession = 0;

// What was recorded is on disk within this time, steady traffic or not: a
// record that finds older ones waiting writes them all out, and a read that
// finds the line quiet writes out whatever waits.
constexpr uint32_t RecordingFreshMs = 200;
static bool Unflushed = false;
static uint32_t UnflushedSince = 0;

static void Put(const char *text) { SioPutText(&ConsoleOut, text); }

// The first failed write ends the recording; what was written stays.
static void CheckWrite()
{
    int error = CaptureWriteError();
    if (error == 0 || !CaptureIsOpen()) return;
    CaptureClose();
    Put("\r\n");
    Put("Recording stopped, capture file not written: ");
    Put(PlatErrnoText(error));
    Put("\r\n");
}

static DynamicString LineDescription()
{
    DynamicString text = 0;
    SIO sink = SioStringAppendSink(&text);
    SioPutInt(&sink, BaudRate);
    SioPutText(&sink, " baud, 8 data bits, ");
    SioPutText(&sink, Parity ? "even parity, " : "no parity, ");
    SioPutInt(&sink, StopBits == 1 ? 1 : 2);
    SioPutText(&sink, StopBits == 1 ? " stop bit" : " stop bits");
    return text;
}

void OpenRecording(DynamicString logFileName)
{
    StringAddRef(&logFileName);
    if (RecordSession) {
        DynamicString name = ChangeExtension(logFileName, StringConstant("pcapng"));
        DynamicString full = ShownPath(name);
        Put("Capture file: ");
        SioPutString(&ConsoleOut, full);
        DynamicString description = LineDescription();
        DynamicString portName = StringConcat(PortName, 0);
        if (!CaptureCreate(StringText(name), StringText(portName), StringText(description),
                           static_cast<uint64_t>(BaudRate < 0 ? 0 : BaudRate), "Tavrel")) {
            int error = PlatErrno();
            Put("\r\n");
            Put("Cannot record the session: ");
            Put(PlatErrnoText(error));
        } else {
            CaptureEvent(PortHandle != InvalidCommPort ? "port opened" : "port not open");
        }
        Put("\r\n");
        StringRelease(&portName);
        StringRelease(&description);
        StringRelease(&full);
        StringRelease(&name);
    }
    StringReleaseArgument(&logFileName);
}

void FlushRecording()
{
    Unflushed = false;
    if (!CaptureIsOpen()) return;
    CaptureFlush();
    CheckWrite();
}

void CloseRecording()
{
    if (!CaptureIsOpen()) return;
    CaptureEvent("session ended");
    CaptureFlush();
    CheckWrite();
    CaptureClose();
}

// The capture file is one of the session's files: each write is a use of
// them (FilesEnter), so an exit that takes the files on another thread never
// closes it under a write.

// After each record: what has waited too long goes to disk.
static void Recorded()
{
    uint32_t now = PlatTickCount();
    if (!Unflushed) {
        Unflushed = true;
        UnflushedSince = now;
    } else if (now - UnflushedSince >= RecordingFreshMs) {
        FlushRecording();
    }
}

void RecordingQuiet()
{
    if (!Unflushed) return;
    FilesEnter();
    FlushRecording();
    FilesLeave();
}

// Above 0 while a key is handled.
static int InKey = 0;
static const char KeyMark[] = "key";

void RecordReceived(const void *bytes, int32_t count)
{
    if (!CaptureIsOpen()) return;
    FilesEnter();
    CaptureDataNoted(CaptureInbound, bytes, count, InKey > 0 ? KeyMark : nullptr);
    CheckWrite();
    Recorded();
    FilesLeave();
}

void RecordSent(const void *bytes, int32_t count)
{
    if (!CaptureIsOpen()) return;
    FilesEnter();
    CaptureDataNoted(CaptureOutbound, bytes, count, InKey > 0 ? KeyMark : nullptr);
    CheckWrite();
    Recorded();
    FilesLeave();
}

void RecordEvent(const char *text)
{
    if (!CaptureIsOpen()) return;
    FilesEnter();
    CaptureEvent(text);
    CheckWrite();
    Recorded();
    FilesLeave();
}

// The names of the key commands as the events give them.
static const char *KeyCommandName(uint8_t key)
{
    switch (key) {
    case KeyHelp: return "Ctrl+H help";
    case KeySaveFile: return "Ctrl+L save file";
    case KeyScreenshot: return "Ctrl+P screenshot request";
    case KeyEchoTest: return "Ctrl+Q echo test";
    case KeyEchoServer: return "Ctrl+R echo server";
    case KeyModbus: return "Ctrl+B modbus monitor";
    case KeyTraceHistory: return "Ctrl+T trace history request";
    case KeySpeedTest: return "Ctrl+W speed test";
    case KeyClear: return "Ctrl+X clear screen";
    case KeyPlaceWindow: return "Ctrl+Z reset window";
    default: return nullptr;
    }
}

static void RecordKeyText(const char *name, const char *what, DynamicString detail)
{
    DynamicString text = StringConcat(StringConstant("key command "), StringConstant(name));
    StringAppend(&text, StringConstant(what));
    StringAppend(&text, detail);
    RecordEvent(StringText(text));
    StringRelease(&text);
}

static void RecordKeyCommand(uint8_t key, bool done)
{
    if (!CaptureIsOpen()) return;
    const char *name = KeyCommandName(key);
    // Ctrl+L's event says what it did (RecordSaveFileKey).
    if (!name || key == KeySaveFile) return;
    bool tool = key == KeyEchoTest || key == KeyEchoServer || key == KeyModbus || key == KeySpeedTest;
    if (done && !tool) return;
    RecordKeyText(name, tool ? (done ? " ended" : " started") : "", 0);
}

void RecordKeyBegin(uint8_t key)
{
    RecordKeyCommand(key, false);
    ++InKey;
}

void RecordKeyEnd(uint8_t key)
{
    if (InKey > 0) --InKey;
    RecordKeyCommand(key, true);
}

void RecordSaveFileKey(const char *what, DynamicString name)
{
    if (CaptureIsOpen()) RecordKeyText(KeyCommandName(KeySaveFile), what, name);
}

void RecordDeleteKey()
{
    if (CaptureIsOpen()) RecordKeyText("Delete clear screen", "", 0);
}

void RecordPauseKey(bool paused)
{
    if (CaptureIsOpen()) RecordKeyText("Ctrl+S pause", paused ? "" : " ended", 0);
}

void RecordCopyKey()
{
    if (CaptureIsOpen()) RecordKeyText("Ctrl+C copy", "", 0);
}

int32_t ReadPort(CommPortHandle port, void *buffer, int32_t count)
{
    int32_t n = ReadCommPort(port, buffer, count);
    if (n > 0) RecordReceived(buffer, n);
    else RecordingQuiet();
    return n;
}

int32_t ReadPortWait(CommPortHandle port, void *buffer, int32_t count, uint32_t waitMs)
{
    int32_t n = ReadCommPortWait(port, buffer, count, waitMs);
    if (n > 0) RecordReceived(buffer, n);
    else RecordingQuiet();
    return n;
}

int32_t WritePort(CommPortHandle port, const void *buffer, int32_t count)
{
    int32_t n = WriteCommPort(port, buffer, count);
    if (n > 0) RecordSent(buffer, n);
    return n;
}
