// ESC C: a text file from the controller. The name up to CR, then the text
// up to ESC; it is saved as the next free name_NNN.csv in the data folder,
// every CR followed by LF.
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Transfers.h"

#include "ZemriSub/OS.h"
#include "libGeneric/StringUtility.h"

static void Say(const char *text) { SioPutText(&ConsoleOut, text); }

// The stem of the file's name: the controller's name without its extension
// (as "#CSVON" does), so that "a.b" gives a_000.csv, a_001.csv and so on
// rather than one a.csv written over each time. An empty stem, or one whose
// file name the check refuses, gives way to the default name.
static DynamicString CsvStem(DynamicString name)
{
    int16_t dot = LastDot(name);
    DynamicString stem = dot > LastPathSeparator(name) ? Left(name, dot) : StringRetain(name);
    if (StringLength(stem) == 0) StringAssign(&stem, StringConstant(DefaultFileBase));
    DynamicString leaf = StringConcat(stem, StringConstant("_000.csv"));
    if (!NumberedNameAllowed(leaf)) StringAssign(&stem, StringConstant(DefaultFileBase));
    StringRelease(&leaf);
    return stem;
}

// The first free stem_NNN.csv from 000 up; the last, written over, when all
// exist.
static DynamicString CsvFileName(DynamicString stem)
{
    DynamicString prefix = StringConcat(stem, StringConstant("_"));
    DynamicString path = DataFolderPath(prefix);
    DynamicString chosen = NumberedFileName(path, StringConstant(".csv"));
    StringRelease(&path);
    StringRelease(&prefix);
    return chosen;
}

// The text up to ESC, which is consumed. At most FileDataSize bytes are
// kept (into data, when given); the next byte other than ESC is dropped
// and ends the reading, so the rest reaches the receive loop whether the
// file is kept or not.
static int32_t ReadText(uint8_t *data)
{
    int32_t count = 0;
    for (;;) {
        uint8_t b = ReadCommByte();
        if (b == 27) break;
        if (count == FileDataSize) break;
        if (data) data[count] = b;
        ++count;
    }
    return count;
}

static void WriteCsv(DynamicString path, const uint8_t *data, int32_t count)
{
    FileHandle *file = nullptr;
    int16_t error = FileCreateString(&file, path);
    if (error != 0) {
        // The file layer has named the file; the reason follows.
        DynamicString reason = ErrorText(error);
        SaySaveFailed(reason);
        StringRelease(&reason);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        FileWriteByte(&file, data[i]);
        if (data[i] == 13) FileWriteByte(&file, 10);
    }
    // A write or close that failed (the file layer has said so) is the
    // transfer's failure, never " - complete".
    error = FileClose(&file);
    if (error != 0) {
        DynamicString reason = ErrorText(error);
        SaySaveFailed(reason);
        StringRelease(&reason);
        return;
    }
    Say("\r\n");
    Say(" - complete");
}

void ReceiveCSVFile()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    DynamicString name = 0;
    for (;;) {
        uint8_t b = ReadCommByte();
        if (b == 13) break;
        // A name longer than 120 bytes ends the reception silently; what
        // follows reaches the receive loop.
        if (StringLength(name) == ControllerNameLimit) {
            StringRelease(&name);
            return;
        }
        StringAppendChar(&name, b);
    }
    DynamicString stem = CsvStem(name);
    MakeDataFolder();
    DynamicString path = CsvFileName(stem);
    StringRelease(&stem);
    if (TransferTargetInUse(path)) {
        ReadText(nullptr);
        StringRelease(&path);
        StringRelease(&name);
        return;
    }
    Say("\r\n");
    Say(">>> Receiving: ");
    SioPutString(&ConsoleOut, path);

    uint8_t *data = static_cast<uint8_t *>(GuardedAlloc(DiagConsoleModuleName, __LINE__, FileDataSize));
    int32_t count = ReadText(data);
    Say("\r\n");
    Say(">>> Saving: ");
    SioPutString(&ConsoleOut, path);
    Say("(");
    SioPutInt(&ConsoleOut, count);
    Say(")");
    WriteCsv(path, data, count);
    GuardedFree(DiagConsoleModuleName, __LINE__, data);
    StringRelease(&path);
    StringRelease(&name);
}
