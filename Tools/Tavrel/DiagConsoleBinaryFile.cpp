// ESC F: a binary file from the controller. A length byte and the name,
// then blocks of a length byte and that many data bytes up to a length of
// 0; saved byte for byte in the data folder under the controller's name.
#include "Tools/Tavrel/ConsoleOut.h"
#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/ModuleNames.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Transfers.h"

#include <cstring>

#include "ZemriSub/OS.h"

static void Say(const char *text) { SioPutText(&ConsoleOut, text); }

// The received bytes: a buffer that starts at FileDataSize and doubles up
// to BinaryFileLimit. Bytes beyond the limit are counted, not kept.
struct BinaryData {
    uint8_t *bytes;
    int32_t capacity;
    int32_t count;
    uint8_t tooBig;
};

static void KeepByte(BinaryData *data, uint8_t b)
{
    if (data->tooBig) return;
    if (data->count == data->capacity) {
        if (data->capacity == BinaryFileLimit) {
            data->tooBig = 1;
            return;
        }
        int32_t capacity = data->capacity > BinaryFileLimit / 2 ? BinaryFileLimit : 2 * data->capacity;
        uint8_t *bytes = static_cast<uint8_t *>(GuardedAlloc(DiagConsoleModuleName, __LINE__, capacity));
        std::memcpy(bytes, data->bytes, static_cast<size_t>(data->count));
        GuardedFree(DiagConsoleModuleName, __LINE__, data->bytes);
        data->bytes = bytes;
        data->capacity = capacity;
    }
    data->bytes[data->count++] = b;
}

// Reads the blocks up to the length byte 0, keeping them when data is given.
static void ReadBlocks(BinaryData *data)
{
    for (;;) {
        uint8_t length = ReadCommByte();
        if (length == 0) break;
        for (int i = 0; i < length; ++i) {
            uint8_t b = ReadCommByte();
            if (data) KeepByte(data, b);
        }
    }
}

static void SaveFailed()
{
    DynamicString reason = GetOsErrorText();
    SaySaveFailed(reason);
    StringRelease(&reason);
}

// The whole buffer in as many writes as it takes; false when a write fails,
// with the reason in the system error text. A write that takes only part
// is followed by one for the rest, which then fails with the real reason
// (a full disk, say) instead of leaving an old text behind.
static bool WriteAllRaw(int descriptor, const uint8_t *bytes, int32_t count)
{
    int idle = 0;
    while (count > 0) {
        int written = WriteRaw(descriptor, bytes, count);
        if (written < 0) return false;
        if (written == 0 && ++idle > 2) {
            OsSetErrorText("nothing could be written");
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

static void WriteBinary(DynamicString path, const BinaryData *data)
{
    int descriptor = OpenRawWrite(path, true);
    if (descriptor < 0) {
        SaveFailed();
        return;
    }
    bool written = WriteAllRaw(descriptor, data->bytes, data->count);
    // The close may report what the writes did not (a full disk on a
    // network share, for one); the first failure is the one shown.
    bool closed = CloseRaw(descriptor);
    if (!written || !closed) {
        SaveFailed();
        return;
    }
    Say("\r\n");
    Say(" - complete");
}

void ReceiveBinaryFile()
{
    SetLocation(DiagConsoleModuleName, __LINE__);
    uint8_t length = ReadCommByte();
    DynamicString name = 0;
    for (int i = 0; i < length; ++i) StringAppendChar(&name, ReadCommByte());
    DynamicString path = 0;
    bool allowed = ControllerNameAllowed(name);
    if (allowed) {
        path = DataFolderPath(name);
        allowed = !TransferTargetInUse(path);
    }
    if (!allowed) {
        // The blocks are read all the same: the stream stays in step.
        ReadBlocks(nullptr);
        StringRelease(&path);
        StringRelease(&name);
        return;
    }
    Say("\r\n");
    Say(">>> Receiving: ");
    SioPutString(&ConsoleOut, name);
    MakeDataFolder();

    BinaryData data{};
    data.capacity = FileDataSize;
    data.bytes = static_cast<uint8_t *>(GuardedAlloc(DiagConsoleModuleName, __LINE__, data.capacity));
    ReadBlocks(&data);
    if (data.tooBig) {
        Say("\r\n");
        Say(" - file too big, not saved (more than ");
        SioPutInt(&ConsoleOut, BinaryFileLimit);
        Say(" bytes)");
    } else {
        Say("\r\n");
        Say(">>> Saving: ");
        SioPutString(&ConsoleOut, name);
        WriteBinary(path, &data);
    }
    GuardedFree(DiagConsoleModuleName, __LINE__, data.bytes);
    StringRelease(&path);
    StringRelease(&name);
}
