// Fuzz driver for Base64: the input decoded as a payload line's text, and
// encoded and decoded back. Decoding never gives more than three bytes for
// four characters, nothing for a length that is not a multiple of four,
// and the decoded bytes encode and decode back to themselves; any bytes
// encode and decode back to themselves.
#include <cstring>

#include "FuzzSupport.h"
#include "libGeneric/Code64.h"

static bool Same(DynamicString a, DynamicString b)
{
    return StringLength(a) == StringLength(b) &&
           std::memcmp(StringText(a), StringText(b), static_cast<size_t>(StringLength(a))) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        StringHeapCreate();
        ready = true;
    }
    if (size > 24000) return 0;  // the encoded text must fit a string value
    DynamicString input = StringFromBuffer(data, static_cast<int16_t>(size));

    DynamicString decoded = Decode64(input);
    int16_t length = StringLength(decoded);
    if (size % 4 != 0) FuzzCheck(length == 0, "text of a wrong length decoded to something");
    FuzzCheck(length <= static_cast<int16_t>(size / 4 * 3), "more bytes than the text holds");
    FuzzCheck(size == 0 || length >= static_cast<int16_t>(size % 4 == 0 ? size / 4 : 0), "group gave no byte");
    DynamicString again = Encode64(decoded);
    DynamicString back = Decode64(again);
    FuzzCheck(Same(back, decoded), "decoded bytes do not survive encoding");

    DynamicString encoded = Encode64(input);
    FuzzCheck(StringLength(encoded) == static_cast<int16_t>((size + 2) / 3 * 4), "encoded length");
    DynamicString round = Decode64(encoded);
    FuzzCheck(Same(round, input), "bytes do not survive encoding");

    StringRelease(&round);
    StringRelease(&encoded);
    StringRelease(&back);
    StringRelease(&again);
    StringRelease(&decoded);
    StringRelease(&input);
    return 0;
}
