// The receive loop: every byte from the controller is logged, shown and
// collected into the current line; CR ends a line, which may be a line
// command ("#LOGON" and friends); ESC starts an escape command.
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Transfers.h"
#include "ZemriSub/ValueHelpers.h"
#include "libGeneric/StringUtility.h"
#include "terminal/Console.h"
#include "terminal/Term.h"

#include <cstring>

char LineBuffer[LineBufferLimit];
int16_t LineLength = 0;

// Text bytes: shown, and kept in the line. 27 (ESC) and the other control
// bytes below 32 except 26 are not text.
static bool TextByte(uint8_t b) { return b == 26 || b >= 28; }

// The position of the first space at or after start, or the length.
static int16_t SpaceOrEnd(DynamicString text, int16_t start)
{
    int16_t at = FindChar(text, start, ' ');
    return at < 0 ? StringLength(text) : at;
}

// "#CSVON" keeps the name without its extension and adds "csv".
static DynamicString CsvName(DynamicString argument)
{
    int16_t separator = LastPathSeparator(argument);
    int16_t dot = LastDot(argument);
    DynamicString name = dot > separator ? Left(argument, dot) : StringRetain(argument);
    StringAppend(&name, StringConstant(".csv"));
    return name;
}

// At CR: the command word and its argument, the save file, the commands.
static void LineStep()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    // Every command word begins with "#": a line without one, while no
    // save file is open, has nothing to do but end.
    if (!SaveFileOpen && (LineLength == 0 || LineBuffer[0] != '#')) {
        LineLength = 0;
        return;
    }
    DynamicString line = StringFromBuffer(LineBuffer, LineLength);
    LineLength = 0;
    int16_t length = StringLength(line);
    int16_t p1 = SpaceOrEnd(line, 0);
    int16_t p2 = p1 < length ? SpaceOrEnd(line, static_cast<int16_t>(p1 + 1)) : length;
    DynamicString head = Left(line, p1);
    DynamicString word = UpperCase(head);
    DynamicString argument = p1 < length ? Mid(line, static_cast<int16_t>(p1 + 1),
                                               static_cast<int16_t>(p2 - p1 - 1))
                                         : 0;

    if (StringCompare(word, StringConstant("#LOGOFF")) == 0 || StringCompare(word, StringConstant("#CSVOFF")) == 0)
        CloseSaveFile();
    if (SaveFileOpen) {
        SIO sink = SioFileSink(&SaveFile);
        SioPutString(&sink, line);
        SioPutText(&sink, "\r\n");
    }
    if (StringCompare(word, StringConstant("#LOGON")) == 0) {
        OpenSaveFile(argument);
    } else if (StringCompare(word, StringConstant("#CSVON")) == 0) {
        DynamicString name = CsvName(argument);
        OpenSaveFile(name);
        StringRelease(&name);
    }
    StringRelease(&argument);
    StringRelease(&word);
    StringRelease(&head);
    StringRelease(&line);
}

// The files are used between two reads of the port (FilesEnter): a
// command's handler reads its payload inside its use.
void ReceiveOneByte()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    uint8_t b = ReadCommByte();
    FilesEnter();
    FileWriteByte(&LogFile, b);
    FilesLeave();
    if (b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13) {
        ConsolePutChar(b);
        if (b == 13) {
            FilesEnter();
            LineStep();
            FilesLeave();
        }
    } else if (b == 27) {
        uint8_t c = ReadCommByte();
        uint8_t u = ToUpper(c);
        if (u >= 'A' && u <= 'Z') {
            FilesEnter();
            EscapeCommand(c);
            FilesLeave();
        } else if (u == '$') {
            DynamicString text = ReadStateSequence(c);
            StateDataCommand(text);
            StringRelease(&text);
        } else {
            ConsolePutChar(27);
            ConsolePutChar(c);
        }
    } else if (b <= 25) {
        SioPutChar(&ConsoleOut, '$');
        SioPutHex8(&ConsoleOut, b);
    } else {
        // Text comes in runs: the bytes of the run already received are
        // taken with it and go to the screen in one write.
        int32_t start = ReceivePos - 1;
        FilesEnter();
        while (ReceivePos < ReceiveCount && TextByte(ReceiveBuffer[ReceivePos])) {
            FileWriteByte(&LogFile, ReceiveBuffer[ReceivePos]);
            ++ReceivePos;
        }
        FilesLeave();
        const uint8_t *run = &ReceiveBuffer[start];
        int32_t count = ReceivePos - start;
        ConsolePutChars(run, count);
        int32_t room = LineBufferLimit - LineLength;
        int32_t kept = count < room ? count : room;
        std::memcpy(&LineBuffer[LineLength], run, static_cast<size_t>(kept));
        LineLength = static_cast<int16_t>(LineLength + kept);
    }
}

// The line has no flow control: while the screen is paused or a selection
// is held, the loop goes on receiving, logging and acting on commands, and
// the screen output of that time is shown when the pause ends.
void ReceiveLoop()
{
    TermHoldWhileStopped(true);
    while (!WindowClosed) ReceiveOneByte();
}
