#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/DiagConsole.h"
#include "Tools/Tavrel/Tavrel.h"

namespace fs = std::filesystem;

static const uint8_t *Input = nullptr;
static size_t InputSize = 0;
static size_t InputPos = 0;
static bool FillerStarted = false;
static std::string RegistryFolder;
static std::string LogPath;

void FuzzCheck(bool condition, const char *what)
{
    if (condition) return;
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

static int32_t FeedSource(CommPortHandle, void *buffer, int32_t count)
{
    uint8_t *out = static_cast<uint8_t *>(buffer);
    if (InputPos < InputSize) {
        // Pieces of 1 to 64 bytes, chosen by the input itself, so that a
        // refill falls anywhere in a payload.
        size_t piece = 1 + Input[InputPos] % 64;
        if (piece > InputSize - InputPos) piece = InputSize - InputPos;
        if (piece > static_cast<size_t>(count)) piece = static_cast<size_t>(count);
        for (size_t i = 0; i < piece; ++i) out[i] = Input[InputPos + i];
        InputPos += piece;
        return static_cast<int32_t>(piece);
    }
    FillerStarted = true;
    static const uint8_t filler[3] = {13, 27, 0};
    for (int i = 0; i < 3; ++i) out[i] = filler[i];
    return 3;
}

static std::string WorkFolder;

// At the end of the run the working folder goes (after a finding it stays
// for a look).
static void RemoveWorkFolder()
{
    std::error_code ignored;
    fs::current_path("/", ignored);
    fs::remove_all(WorkFolder, ignored);
}

void FuzzPrepare()
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        StringHeapCreate();
        std::string pattern = (fs::temp_directory_path() / "tavrel-fuzz-XXXXXX").string();
        const char *folder = mkdtemp(pattern.data());
        FuzzCheck(folder != nullptr, "no temporary folder");
        WorkFolder = folder;
        std::atexit(RemoveWorkFolder);
        fs::current_path(folder);
        RegistryFolder = std::string(folder) + "/registry";
        setenv("PONDRAREGISTRY", RegistryFolder.c_str(), 1);
        LogPath = std::string(folder) + "/fuzz.log";
        MessageHook = IgnoreMessage;
        LockFileName = 0;
        PortHandle = InvalidCommPort;
    }
    if (SaveFileOpen) {
        SaveFileOpen = 0;
        FileClose(&SaveFile);
    }
    FileClose(&LogFile);
    std::error_code ignored;
    fs::remove_all(DataFolder, ignored);
    fs::remove_all(RegistryFolder, ignored);
    FuzzCheck(FileCreateString(&LogFile, StringConstant(LogPath.c_str())) == 0, "no log file");
    ReceivePos = ReceiveCount = 0;
    LineLength = 0;
    GraphLineCounter = 0;
    ReceiveSource = FeedSource;
}

void FuzzFeed(const uint8_t *data, size_t size)
{
    Input = data;
    InputSize = size;
    InputPos = 0;
    FillerStarted = false;
}

bool FuzzInputUsed() { return FillerStarted || (InputPos >= InputSize && ReceivePos >= ReceiveCount); }
