// The data folder, numbered file names, and the check of every file name
// the controller sends: such a name never leads out of the folder.
#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/ModuleNames.h"

#include "ZemriSub/OS.h"
#include "ZemriSub/ValueHelpers.h"
#include "ZemriSub/ZemriSubPC.h"
#include "libGeneric/StringUtility.h"
#include "platform/Platform.h"

const char DataFolder[] = "Tavrel";

int MakeDataFolder()
{
    if (MakeDir(StringConstant(DataFolder))) return 0;
    int code = PlatErrno();
    return FileExists(StringConstant(DataFolder)) ? 0 : code;
}

DynamicString DataFolderPath(DynamicString name)
{
    DynamicString path = StringConcat(StringConstant(DataFolder), 0);
    StringAppendChar(&path, OsPathSeparator);
    StringAppend(&path, name);
    return path;
}

// Names that Windows gives to devices, with or without an extension.
static bool DeviceName(DynamicString name)
{
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    int16_t dot = FindChar(name, 0, '.');
    DynamicString stem = dot < 0 ? StringRetain(name) : Left(name, dot);
    // Windows ignores blanks at the end of the stem: "CON .x" is CON.
    DynamicString trimmed = TrimRight(stem);
    DynamicString upper = UpperCase(trimmed);
    StringRelease(&trimmed);
    bool device = false;
    for (const char *candidate : devices)
        if (StringCompare(upper, StringConstant(candidate)) == 0) device = true;
    const char *text = StringText(upper);
    // COM1 to COM9 and LPT1 to LPT9, and the superscript digits one, two
    // and three (bytes B9, B2, B3 of the ANSI code page) as well.
    uint8_t last = StringLength(upper) == 4 ? static_cast<uint8_t>(text[3]) : 0;
    bool portDigit = IsDigit(last) || last == 0xB9 || last == 0xB2 || last == 0xB3;
    if (portDigit && (text[0] == 'C' || text[0] == 'L')) {
        DynamicString head = Left(upper, 3);
        if (StringCompare(head, StringConstant("COM")) == 0 || StringCompare(head, StringConstant("LPT")) == 0)
            device = true;
        StringRelease(&head);
    }
    StringRelease(&upper);
    StringRelease(&stem);
    return device;
}

// Why a name may not be used, or null.
static const char *NameFault(DynamicString name, int limit)
{
    int16_t length = StringLength(name);
    if (length == 0) return "empty";
    if (length > limit) return "too long";
    const char *text = StringText(name);
    for (int16_t i = 0; i < length; ++i) {
        uint8_t ch = static_cast<uint8_t>(text[i]);
        if (ch == '/' || ch == '\\') return "path separator";
        if (ch == ':') return "drive or stream";
        if (ch < 32 || ch == 127 || ch == '<' || ch == '>' || ch == '"' || ch == '|' || ch == '?' || ch == '*')
            return "character not allowed";
    }
    if (Find(name, 0, StringConstant("..")) >= 0) return "parent folder";
    if (text[length - 1] == '.' || text[length - 1] == ' ' || text[0] == ' ') return "leading or trailing blank or dot";
    if (DeviceName(name)) return "device name";
    return nullptr;
}

// The check with its one console line when the name is refused: control
// bytes shown in hex, at most the first 60 characters.
static bool NameAllowed(DynamicString name, int limit)
{
    StringAddRef(&name);
    SetLocation(DiagConsoleModuleName, __LINE__);
    const char *fault = NameFault(name, limit);
    if (fault) {
        DynamicString head = Left(name, 60);
        DynamicString shown = VisibleHex(head);
        SioPutText(&ConsoleOut, "\r\n");
        SioPutText(&ConsoleOut, "File name from the controller refused (");
        SioPutText(&ConsoleOut, fault);
        SioPutText(&ConsoleOut, "): ");
        SioPutString(&ConsoleOut, shown);
        if (StringLength(name) > 60) SioPutText(&ConsoleOut, "...");
        StringRelease(&shown);
        StringRelease(&head);
    }
    StringReleaseArgument(&name);
    return fault == nullptr;
}

bool ControllerNameAllowed(DynamicString name) { return NameAllowed(name, ControllerNameLimit); }

const char *DataNameFault(DynamicString name) { return NameFault(name, ControllerNameLimit); }

bool NumberedNameAllowed(DynamicString name) { return NameAllowed(name, NumberedNameLimit); }

DynamicString NumberedFileName(DynamicString prefix, DynamicString suffix)
{
    StringAddRef(&prefix);
    StringAddRef(&suffix);
    SetLocation(DiagConsoleModuleName, __LINE__);
    DynamicString name = 0;
    for (int counter = 0; counter <= 998; ++counter) {
        StringAssign(&name, prefix);
        SIO sink = SioStringAppendSink(&name);
        SioPutIntFormatted(&sink, counter, FMT_ZERO_PAD, 0, 3, 0, 0);
        StringAppend(&name, suffix);
        if (!FileExists(name)) break;
    }
    StringReleaseArgument(&suffix);
    StringReleaseArgument(&prefix);
    return name;
}
