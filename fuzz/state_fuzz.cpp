// Fuzz driver for state data: the input is what follows ESC "$" ... in the
// controller's stream, read sequence after sequence with ReadStateSequence
// and carried out by StateDataCommand, against a private registry store.
// A sequence is at most 32 bytes; after a put of a closed quoted text the
// store gives that text back.
#include <string>

#include "FuzzSupport.h"
#include "Tools/Tavrel/Transfers.h"
#include "ZemriSub/Win32Registry.h"

// The text of a put sequence ("$", quote, text, quote, "P"), or false.
static bool PutText(DynamicString sequence, std::string *text)
{
    std::string bytes(StringText(sequence), static_cast<size_t>(StringLength(sequence)));
    if (bytes.size() < 4 || bytes[1] != '"') return false;
    size_t close = bytes.find('"', 2);
    if (close == std::string::npos || close + 1 >= bytes.size() || bytes[close + 1] != 'P') return false;
    *text = bytes.substr(2, close - 2);
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzPrepare();
    FuzzFeed(data, size);
    while (!FuzzInputUsed()) {
        DynamicString sequence = ReadStateSequence('$');
        FuzzCheck(StringLength(sequence) >= 2 && StringLength(sequence) <= 32, "sequence length");
        int result = StateDataCommand(sequence);
        std::string text;
        if (PutText(sequence, &text)) {
            FuzzCheck(result == 1, "put not taken");
            // The store keeps a text up to its first zero byte.
            text = text.substr(0, text.find('\0'));
            DynamicString stored = RegGetMachineString(StringConstant(StateDataPath));
            std::string got(StringText(stored), static_cast<size_t>(StringLength(stored)));
            StringRelease(&stored);
            FuzzCheck(got == text, "stored text differs from the put");
        }
        StringRelease(&sequence);
    }
    return 0;
}
