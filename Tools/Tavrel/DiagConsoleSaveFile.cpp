// Save files: received text lines recorded while switched on, by the
// controller's line and escape commands or by Ctrl+L. At most one is open.
#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/DiagConsole.h"
#include "Tools/Tavrel/Recording.h"
#include "Tools/Tavrel/Tavrel.h"

#include "libGeneric/StringUtility.h"

FileHandle *SaveFile = nullptr;
DynamicString SaveFileName = 0;
uint8_t SaveFileOpen = 0;

void OpenSaveFile(DynamicString name)
{
    StringAddRef(&name);
    SetLocation(DiagConsoleModuleName, __LINE__);
    // A name from the controller that would leave the data folder, or that
    // no file system takes, changes nothing.
    if (StringLength(name) > 0 && !ControllerNameAllowed(name)) {
        StringReleaseArgument(&name);
        return;
    }
    if (SaveFileOpen) CloseSaveFile();

    int16_t dot = LastDot(name);
    bool hasExtension = dot > LastPathSeparator(name);
    DynamicString extension = hasExtension ? MidToEnd(name, static_cast<int16_t>(dot + 1)) : 0;
    if (StringLength(extension) == 0) StringAssign(&extension, StringConstant("log"));
    DynamicString base = hasExtension ? Left(name, dot) : StringRetain(name);
    if (StringLength(base) == 0) StringAssign(&base, StringConstant("Tavrel"));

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
