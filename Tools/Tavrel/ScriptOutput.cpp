// The script's lines: console and results file; and, without a window, the
// console on standard output.
#include "Tools/Tavrel/ScriptOutput.h"

#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/DataFolder.h"
#include "ZemriSub/ZemriSubPC.h"
#include "libGeneric/StringUtility.h"
#include "platform/Platform.h"
#include "terminal/Console.h"
#include "terminal/Term.h"

#include <cstring>

// ResultsFile is null until the first line opens it; ResultsBase is the base name from
// ScriptOutputStart (0 before it); ResultsName is set only after a successful create;
// ResultsFailed stops every later attempt after one failure.
static FileHandle *ResultsFile = nullptr;
static DynamicString ResultsBase = 0;
static DynamicString ResultsName = 0;
static bool ResultsFailed = false;

void ScriptOutputStart(const char *scriptPath)
{
    // The path is cut to 1000 bytes so its length fits the int16_t that StringFromBuffer takes.
    DynamicString path = StringFromBuffer(scriptPath, static_cast<int16_t>(std::strlen(scriptPath) > 1000 ? 1000 : std::strlen(scriptPath)));
    DynamicString file = FileNamePart(path);
    DynamicString base = RemoveExtension(file);
    // The base falls back to "Script" when it is empty, longer than 60 characters or refused by
    // DataNameFault; "/tmp/check.lua" gives "check".
    if (StringLength(base) == 0 || StringLength(base) > 60 || DataNameFault(base)) StringAssign(&base, StringConstant("Script"));
    StringAssign(&ResultsBase, base);
    StringRelease(&base);
    StringRelease(&file);
    StringRelease(&path);
    ResultsFailed = false;
}

static void OpenResults()
{
    // The file is made lazily at the script's first line; an open file, an earlier failure or no
    // ScriptOutputStart returns at once.
    if (ResultsFile || ResultsFailed || ResultsBase == 0) return;
    MakeDataFolder();
    DynamicString prefix = StringConcat(ResultsBase, StringConstant("_"));
    DynamicString inFolder = DataFolderPath(prefix);
    DynamicString name = NumberedFileName(inFolder, StringConstant(".txt"));
    // A failed create costs one console line naming the file; the script's lines still reach the
    // console.
    if (FileCreateString(&ResultsFile, name) != 0) {
        ResultsFailed = true;
        SioPutText(&ConsoleOut, "\r\nNo results file: ");
        SioPutString(&ConsoleOut, name);
    } else {
        StringAssign(&ResultsName, name);
    }
    StringRelease(&name);
    StringRelease(&inFolder);
    StringRelease(&prefix);
}

// Whether the cursor is at the start of a line.
static bool AtLineStart()
{
    ScreenLockEnter();
    bool start = ScreenBuffer.CursorColumn == 0;
    ScreenLockLeave();
    return start;
}

void ScriptSay(const char *text, size_t length)
{
    // A line of its own: after what the controller sent, and before what
    // it sends next.
    if (!AtLineStart()) SioPutText(&ConsoleOut, "\r\n");
    OpenResults();
    for (size_t i = 0; i < length; ++i) {
        uint8_t ch = static_cast<uint8_t>(text[i]);
        // A line stays a line: its own breaks are shown as blanks.
        if (ch == '\r' || ch == '\n') ch = ' ';
        // Each byte goes to the console and the results file alike, so both hold the same text.
        SioPutChar(&ConsoleOut, ch);
        if (ResultsFile) FileWriteByte(&ResultsFile, ch);
    }
    SioPutText(&ConsoleOut, "\r\n");
    if (ResultsFile) {
        FileWriteByte(&ResultsFile, '\r');
        FileWriteByte(&ResultsFile, '\n');
        // Flushed at every line, so all lines said so far reach the disk even when PlatExit ends
        // the program.
        FileFlush(&ResultsFile);
    }
}

void ScriptResultsClose()
{
    if (ResultsFile) FileClose(&ResultsFile);
}

const char *ScriptResultsName() { return ResultsName ? StringText(ResultsName) : ""; }

// ------------------------------------------------ the console on stdout

static char StdoutBuffer[4096];
// StdoutBuffer holds the bytes not yet written to standard output; StdoutLength counts them.
static int StdoutLength = 0;

void ScriptStdoutFlush()
{
    if (StdoutLength > 0) PlatWriteStdout(StdoutBuffer, StdoutLength);
    StdoutLength = 0;
}

static void StdoutTap(uint8_t ch)
{
    // Dropping CR turns every "\r\n" the console writes into a plain "\n".
    if (ch == '\r') return;
    StdoutBuffer[StdoutLength++] = static_cast<char>(ch);
    // Flushing when the buffer is full keeps StdoutLength below 4096 before each store, even on a
    // line with no LF.
    if (ch == '\n' || StdoutLength == static_cast<int>(sizeof StdoutBuffer)) ScriptStdoutFlush();
}

void ScriptConsoleToStdout() { ConsoleTap = StdoutTap; }
