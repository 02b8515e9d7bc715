/*
 * Gives each process a private temporary working folder holding the data folder, the registry
 * store (named through PONDRAREGISTRY) and the log, and makes received bytes come from an
 * in-memory source. FuzzPrepare runs before FuzzFeed for each input, and FuzzInputUsed then ends
 * the driver's loop.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Tools/Tavrel/DataFolder.h"
#include "Tools/Tavrel/LogFile.h"
#include "Tools/Tavrel/Receive.h"
#include "Tools/Tavrel/Session.h"
#include "ZemriSub/ZemriSubPC.h"
#include "support/MemorySource.h"

namespace fs = std::filesystem;

static std::string RegistryFolder;
static std::string LogPath;

void FuzzCheck(bool condition, const char *what)
{
    if (condition) return;
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

static std::string WorkFolder;

// At the end of the run the working folder goes (after a finding it stays
// for a look).
static void RemoveWorkFolder()
{
    std::error_code ignored;
    // Leaves the folder first, since it is the current directory and is about to be removed.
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
    }
    // Each input starts from a reset session, an empty data folder and store, and a recreated log,
    // so one input's files cannot affect the next.
    SessionReset();
    std::error_code ignored;
    fs::remove_all(DataFolder, ignored);
    fs::remove_all(RegistryFolder, ignored);
    FuzzCheck(FileCreateString(&LogFile, StringConstant(LogPath.c_str())) == 0, "no log file");
    ReceiveSource = MemorySourceRead;
}

void FuzzFeed(const uint8_t *data, size_t size)
{
    // Pieces of 1 to 64 bytes, chosen by the input itself, so that a
    // refill falls anywhere in a payload.
    MemorySourceSet(std::string(reinterpret_cast<const char *>(data), size), MemorySourcePieces::FromInput);
}

// True once the source has read past the input into its filler, or has nothing left and every
// buffered byte up to ReceiveCount has been consumed.
bool FuzzInputUsed() { return MemorySourceOverran() || (MemorySourceLeft() == 0 && ReceivePos >= ReceiveCount); }
