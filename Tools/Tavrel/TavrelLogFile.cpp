// The log file of a run: one per start and port, named after the port and
// the date, in the data folder; from the 22nd of a month on each start first
// deletes this port's log files of earlier months (the previous month's
// stay).
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Port.h"
#include "Tools/Tavrel/Prompts.h"
#include "Tools/Tavrel/Recording.h"

#include "ZemriSub/OS.h"
#include "ZemriSub/ZemriSubPC.h"
#include "libGeneric/StringUtility.h"
#include "platform/Platform.h"

FileHandle *LogFile = nullptr;
DynamicString LogFileName = 0;

static void PutTwoDigits(SIO *sink, int value) { SioPutIntFormatted(sink, value, FMT_ZERO_PAD, 0, 2, 0, 0); }

DynamicString DateText(const DateTimeRecord *now)
{
    DynamicString text = 0;
    SIO sink = SioStringAppendSink(&text);
    SioPutText(&sink, "20");
    PutTwoDigits(&sink, now->year);
    SioPutChar(&sink, '-');
    PutTwoDigits(&sink, now->month);
    SioPutChar(&sink, '-');
    PutTwoDigits(&sink, now->day);
    return text;
}

static bool StartsWith(DynamicString text, DynamicString prefix)
{
    int16_t length = StringLength(prefix);
    return StringLength(text) >= length &&
           CompareSection(text, 0, prefix, 0, length) == 0;
}

// Whether a log file of this port, named Filename, is old enough to go.
static bool OldLogFile(const DateTimeRecord *now, DynamicString fileName, DynamicString yearPrefix,
                       DynamicString monthPrefix)
{
    if (!StartsWith(fileName, yearPrefix)) return now->month > 1;  // another year
    if (StartsWith(fileName, monthPrefix)) return false;             // this month
    int16_t at = static_cast<int16_t>(StringLength(monthPrefix) - 2);
    DynamicString digits = Mid(fileName, at, 2);
    SIO source = SioStringSource(&digits);
    int month = static_cast<int>(SioReadInt(&source));
    StringRelease(&digits);
    int8_t difference = static_cast<int8_t>(now->month - month);
    return difference > 1 || difference < 0;
}

// One pass over the files of one kind (suffix " 20*.log", or " 20*.pcapng"
// for the capture files recorded beside the logs): the name of the first
// file to delete (0 when none).
static DynamicString ChooseOldLog(const DateTimeRecord *now, DynamicString baseName, const char *suffix)
{
    SetLocation(TavrelModuleName, __LINE__);
    DynamicString pattern = StringConcat(baseName, StringConstant(suffix));
    DynamicString path = DataFolderPath(pattern);
    DirHandle *scan = OpenDir(path);
    StringRelease(&path);
    StringRelease(&pattern);
    if (scan == InvalidDirHandle) {
        DynamicString message = StringConcat(StringConstant("Cannot open directory: "), StringConstant(DataFolder));
        FatalErrorPrompt(message);
    }
    DynamicString yearPrefix = StringConcat(baseName, StringConstant(" 20"));
    SIO yearSink = SioStringAppendSink(&yearPrefix);
    SioPutIntFormatted(&yearSink, now->year, FMT_ZERO_PAD, 0, 2, 0, 0);
    DynamicString monthPrefix = StringConcat(yearPrefix, StringConstant("-"));
    SIO monthSink = SioStringAppendSink(&monthPrefix);
    SioPutIntFormatted(&monthSink, now->month, FMT_ZERO_PAD, 0, 2, 0, 0);

    DynamicString chosen = 0;
    DirEntry entry{};
    while (ReadDir(scan, &entry)) {
        if (entry.Attributes & (DirAttrDirectory | DirAttrHidden | DirAttrSystem)) continue;
        if (OldLogFile(now, entry.Name, yearPrefix, monthPrefix)) {
            StringAssign(&chosen, entry.Name);
            break;
        }
    }
    CloseDir(scan);
    StringRelease(&entry.Name);
    StringRelease(&monthPrefix);
    StringRelease(&yearPrefix);
    return chosen;
}

void CleanUpOldLogs(const DateTimeRecord *now, DynamicString baseName)
{
    StringAddRef(&baseName);
    SetLocation(TavrelModuleName, __LINE__);
    if (now->day > 21) {
        for (;;) {
            DynamicString fileName = ChooseOldLog(now, baseName, " 20*.log");
            if (StringLength(fileName) == 0) {
                StringRelease(&fileName);
                fileName = ChooseOldLog(now, baseName, " 20*.pcapng");
            }
            if (StringLength(fileName) == 0) break;
            DynamicString path = DataFolderPath(fileName);
            SioPutText(&ConsoleOut, "\r\n");
            SioPutText(&ConsoleOut, "Deleting old log file: ");
            SioPutString(&ConsoleOut, path);
            bool deleted = RemoveFile(path);
            StringRelease(&path);
            StringRelease(&fileName);
            // A file that stays would be chosen again in every pass.
            if (!deleted) break;
        }
    }
    StringReleaseArgument(&baseName);
}

void SetUpLogFile()
{
    SetLocation(TavrelModuleName, __LINE__);
    int folderError = MakeDataFolder();
    DateTimeRecord now{};
    GetLocalDateTime(&now);
    CleanUpOldLogs(&now, PortName);

    DynamicString date = DateText(&now);
    DynamicString prefix = StringConcat(PortName, StringConstant(" "));
    StringAppend(&prefix, date);
    StringAppendChar(&prefix, ' ');
    DynamicString path = DataFolderPath(prefix);
    DynamicString name = NumberedFileName(path, StringConstant(".log"));
    StringAssign(&LogFileName, name);
    StringRelease(&name);
    StringRelease(&path);
    StringRelease(&prefix);
    StringRelease(&date);

    DynamicString folder = FullPath(StringConstant(DataFolder));
    SioPutText(&ConsoleOut, "\r\n");
    SioPutText(&ConsoleOut, "Data folder : ");
    SioPutString(&ConsoleOut, folder);
    StringRelease(&folder);
    DynamicString full = FullPath(LogFileName);
    SioPutText(&ConsoleOut, "\r\n");
    SioPutText(&ConsoleOut, "Log file    : ");
    SioPutString(&ConsoleOut, full);
    StringRelease(&full);
    SioPutText(&ConsoleOut, "\r\n");

    int16_t error = FileCreateString(&LogFile, LogFileName);
    if (error != 0) {
        // The fatal error tells the current error number: the failure of
        // the call that failed first (a data folder that could not be made
        // makes the creation fail for want of the folder).
        if (folderError != 0) error = static_cast<int16_t>(folderError);
        PlatSetErrno(error);
        FatalSystemError(error);
    }
    OpenRecording(LogFileName);
}
