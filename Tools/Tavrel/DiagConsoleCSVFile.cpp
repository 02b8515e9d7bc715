// ESC C: a text file from the controller. The name up to CR, then the text
// up to ESC; it is saved as the next free name_NNN.csv in the data folder,
// every CR followed by LF.
#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/DiagConsole.h"
#include "Tools/Tavrel/Tavrel.h"

#include "ZemriSub/OS.h"
#include "libGeneric/StringUtility.h"

static void Say(const char *text) { SioPutText(&ConsoleOut, text); }

// The first free candidate from name_000 up, its extension made "csv" (a
// name with a dot keeps one candidate); the last, written over, when all
// exist.
static DynamicString CsvFileName(DynamicString name)
{
    DynamicString chosen = 0;
    for (int n = 0; n <= 998; ++n) {
        DynamicString stem = StringConcat(name, StringConstant("_"));
        SIO sink = SioStringAppendSink(&stem);
        SioPutIntFormatted(&sink, n, FMT_ZERO_PAD, 0, 3, 0, 0);
        DynamicString path = DataFolderPath(stem);
        DynamicString candidate = ChangeExtension(path, StringConstant("csv"));
        StringAssign(&chosen, candidate);
        StringRelease(&candidate);
        StringRelease(&path);
        StringRelease(&stem);
        if (!FileExists(chosen)) break;
    }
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
    FileClose(&file);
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
    if (!ControllerNameAllowed(name)) {
        ReadText(nullptr);
        StringRelease(&name);
        return;
    }
    MakeDataFolder();
    DynamicString path = CsvFileName(name);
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
