// What the transfers from the controller share: reading a line from the
// port, and the files a transfer must leave alone.
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/SaveFiles.h"
#include "Tools/Tavrel/Transfers.h"
#include "libGeneric/StringUtility.h"

DynamicString ReadLine()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    DynamicString line = 0;
    for (;;) {
        uint8_t b = ReadCommByte();
        if (b == 13) break;
        if (b == 10) continue;
        // A longer line than a string holds: the rest is read and dropped.
        if (StringLength(line) < ReadLineLimit) StringAppendChar(&line, b);
    }
    return line;
}

static bool SameName(DynamicString a, DynamicString b)
{
    if (StringLength(a) == 0 || StringLength(b) == 0) return false;
    DynamicString upperA = UpperCase(a);
    DynamicString upperB = UpperCase(b);
    bool same = StringCompare(upperA, upperB) == 0;
    StringRelease(&upperB);
    StringRelease(&upperA);
    return same;
}

bool TransferTargetInUse(DynamicString path)
{
    StringAddRef(&path);
    SetLocation(DiagConsoleModuleName, __LINE__);
    const char *what = nullptr;
    // The same file by identity, whatever name reaches it (a short 8.3
    // name, a link); the name is compared as well for a file system that
    // cannot tell.
    if (LogFile && (FileIsOpenAs(&LogFile, path) || SameName(path, LogFileName))) what = "the log file";
    else if (SaveFileOpen && (FileIsOpenAs(&SaveFile, path) || SameName(path, SaveFileName)))
        what = "the open save file";
    if (what) {
        SioPutText(&ConsoleOut, "\r\n");
        SioPutText(&ConsoleOut, "File from the controller refused (");
        SioPutText(&ConsoleOut, what);
        SioPutText(&ConsoleOut, "): ");
        SioPutString(&ConsoleOut, path);
    }
    StringReleaseArgument(&path);
    return what != nullptr;
}

void SaySaveFailed(DynamicString reason)
{
    StringAddRef(&reason);
    SioPutText(&ConsoleOut, "\r\n");
    SioPutText(&ConsoleOut, " - save failed: ");
    SioPutString(&ConsoleOut, reason);
    StringReleaseArgument(&reason);
}
