// Fuzz driver for the whole receive path: the input is what the controller
// sends, taken turn by turn through ReceiveOneByte, so every byte class,
// line command, escape command and transfer handler is reached, with the
// files in a private data folder and the registry in a private store.
// Afterwards nothing may have been written outside the data folder.
#include <filesystem>

#include "FuzzSupport.h"
#include "Tools/Tavrel/Receive.h"

namespace fs = std::filesystem;

// The working folder holds the data folder, the registry store and the log
// file; anything else is a file the controller placed outside the data
// folder.
static void CheckNothingOutside()
{
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::current_path())) {
        std::string name = entry.path().filename().string();
        bool known = name == "Tavrel" || name == "registry" || name == "fuzz.log";
        if (!known) std::fprintf(stderr, "unexpected file: %s\n", name.c_str());
        FuzzCheck(known, "a file outside the data folder");
    }
    if (fs::exists("Tavrel"))
        for (const fs::directory_entry &entry : fs::directory_iterator("Tavrel"))
            FuzzCheck(!entry.is_directory(), "a folder inside the data folder");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzPrepare();
    FuzzFeed(data, size);
    while (!FuzzInputUsed()) {
        ReceiveOneByte();
        FuzzCheck(ReceivePos >= 0 && ReceivePos <= ReceiveCount && ReceiveCount <= ReceiveBufferSize,
                  "receive buffer position");
        FuzzCheck(LineLength <= LineBufferLimit, "line buffer longer than its limit");
    }
    CheckNothingOutside();
    return 0;
}
