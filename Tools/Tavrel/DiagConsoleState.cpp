// ESC "$": the controller's state text, kept in the registry across runs.
// "$" and a quoted text and "P" store it, "$P" deletes it, "$G" asks for
// it back: the reply is ESC "$", the text in double quotes and "p".
#include "Tools/Tavrel/CommTests.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Transfers.h"
#include "ZemriSub/Win32Registry.h"

const char StateDataPath[] = "SOFTWARE\\Brevant\\Pondra\\Tavrel\\StateData";

// The sequence after ESC: at most 32 bytes, "$" included.
constexpr int StateSequenceMore = 31;
constexpr int StateTextLimit = 50;

DynamicString ReadStateSequence(uint8_t first)
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    DynamicString sequence = 0;
    StringAppendChar(&sequence, first);
    bool quoting = first == '"';
    for (int i = 0; i < StateSequenceMore; ++i) {
        uint8_t b = ReadCommByte();
        if (b == '"') quoting = !quoting;
        StringAppendChar(&sequence, b);
        if (b >= 0x40 && b <= 0x7E && !quoting) break;
    }
    return sequence;
}

// Stores the text; a write the system refuses (a user without the right to
// write the machine's key) is said on the console instead of being lost.
static void PutStateData(DynamicString text)
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    RegSetMachineString(StringConstant(StateDataPath), text);
    DynamicString stored = RegGetMachineString(StringConstant(StateDataPath));
    if (StringCompare(stored, text) != 0) {
        SioPutText(&ConsoleOut, "\r\n");
        SioPutText(&ConsoleOut, "State data not saved: writing HKEY_LOCAL_MACHINE\\SOFTWARE\\Brevant\\Pondra\\Tavrel "
                                "was refused");
        SioPutText(&ConsoleOut, "\r\n");
    }
    StringRelease(&stored);
}

int StateDataCommand(DynamicString sequence)
{
    StringAddRef(&sequence);
    SetLocation(DiagConsoleModuleName, __LINE__);
    const char *bytes = StringText(sequence);
    int16_t length = StringLength(sequence);
    int result = 0;
    DynamicString text = 0;
    int16_t at = 1;
    bool complete = length >= 2 && bytes[0] == '$';
    if (complete && bytes[at] == '"') {
        // The quoted text; a quote not closed within the sequence leaves
        // no command letter, and the sequence is ignored.
        ++at;
        int taken = 0;
        while (at < length && bytes[at] != '"' && taken < StateTextLimit) {
            StringAppendChar(&text, static_cast<uint8_t>(bytes[at]));
            ++at;
            ++taken;
        }
        complete = at < length && bytes[at] == '"';
        ++at;
    }
    if (complete && at < length) {
        switch (bytes[at]) {
        case 'P':
            PutStateData(text);
            result = 1;
            break;
        case 'G': {
            DynamicString value = RegGetMachineString(StringConstant(StateDataPath));
            DynamicString reply = StringConcat(StringConstant("\x1b$\""), value);
            StringAppend(&reply, StringConstant("\"p"));
            SendText(reply);
            StringRelease(&reply);
            StringRelease(&value);
            result = 1;
            break;
        }
        case 'M': result = 1; break;
        default: break;
        }
    }
    StringRelease(&text);
    StringReleaseArgument(&sequence);
    return result;
}
