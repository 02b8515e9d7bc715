// Save files: received text lines recorded while switched on, by the
// controller's line and escape commands or by Ctrl+L. At most one is open.
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Recording.h"
#include "Tools/Tavrel/SaveFiles.h"

#include "libGeneric/StringUtility.h"

FileHandle *SaveFile = nullptr;
DynamicString SaveFileName = 0;
uint8_t SaveFileOpen = 0;

// base_000.extension as a name in the data folder (the counter's digits
// do not change what the check says).
static DynamicString FirstCandidate(DynamicString base, DynamicString extension)
{
    DynamicString leaf = StringConcat(base, StringConstant("_000."));
    StringAppend(&leaf, extension);
    return leaf;
}

void OpenSaveFile(DynamicString name)
{
    StringAddRef(&name);
    SetLocation(DiagConsoleModuleName, __LINE__);
    if (SaveFileOpen) CloseSaveFile();

    int16_t dot = LastDot(name);
    bool hasExtension = dot > LastPathSeparator(name);
    DynamicString extension = hasExtension ? MidToEnd(name, static_cast<int16_t>(dot + 1)) : 0;
    if (StringLength(extension) == 0) StringAssign(&extension, StringConstant("log"));
    DynamicString base = hasExtension ? Left(name, dot) : StringRetain(name);
    if (StringLength(base) == 0) StringAssign(&base, StringConstant(DefaultFileBase));

    // The controller's name is only the start of the file's name: the name
    // that would be created is checked. One that would leave the data folder,
    // or that no file system takes, gives way to the default name, so the
    // lines that follow are still saved (the console says which file).
    DynamicString leaf = FirstCandidate(base, extension);
    if (!NumberedNameAllowed(leaf)) {
        StringAssign(&base, StringConstant(DefaultFileBase));
        DynamicString upper = UpperCase(extension);
        if (StringCompare(upper, StringConstant("CSV")) != 0) StringAssign(&extension, StringConstant("log"));
        StringRelease(&upper);
    }
    StringRelease(&leaf);

    MakeDataFolder();
    // base_NNN.extension: the number goes after the whole base, dots and all.
    DynamicString prefix = StringConcat(base, StringConstant("_"));
    DynamicString path = DataFolderPath(prefix);
    DynamicString suffix = StringConcat(StringConstant("."), extension);
    DynamicString chosen = NumberedFileName(path, suffix);
    StringAssign(&SaveFileName, chosen);
    StringRelease(&chosen);
    StringRelease(&suffix);
    StringRelease(&path);
    StringRelease(&prefix);
    StringRelease(&base);
    StringRelease(&extension);

    SioPutText(&ConsoleOut, "\r\n");
    SioPutText(&ConsoleOut, "Open save file ");
    SioPutString(&ConsoleOut, SaveFileName);
    SioPutText(&ConsoleOut, "\r\n");
    int16_t error = FileCreateString(&SaveFile, SaveFileName);
    if (error != 0) {
        // The name came from the controller: report it and go on without.
        DynamicString reason = ErrorText(error);
        SioPutText(&ConsoleOut, "\r\n");
        SioPutText(&ConsoleOut, "No save file: ");
        SioPutString(&ConsoleOut, reason);
        StringRelease(&reason);
    } else {
        SaveFileOpen = 1;
    }
    StringReleaseArgument(&name);
}

void CloseSaveFile()
{
    if (!SaveFileOpen) return;
    SetLocation(DiagConsoleModuleName, __LINE__);
    SaveFileOpen = 0;
    FileClose(&SaveFile);
    SioPutText(&ConsoleOut, "\r\n");
    SioPutText(&ConsoleOut, "Close save file ");
    SioPutString(&ConsoleOut, SaveFileName);
}

void CloseFilesQuietly()
{
    if (SaveFileOpen) {
        SaveFileOpen = 0;
        FileClose(&SaveFile);
    }
    FileClose(&LogFile);
    CloseRecording();
}

void FlushFiles()
{
    if (LogFile) FileFlush(&LogFile);
    if (SaveFileOpen) FileFlush(&SaveFile);
    FlushRecording();
}
