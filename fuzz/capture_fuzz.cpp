// Fuzz driver for the capture reader (the viewer's and the simulator's
// playback's): the input read as a recording, every packet shown in every
// way the viewer has. Nothing read lies outside the input; a recording is
// read to its end or refused with a reason; a refusal is final.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "ViewFormat.h"
#include "libGeneric/Capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ViewOptions ways[3] = {ViewDefaults(), ViewDefaults(), ViewDefaults()};
    ways[1].Hex = true;
    ways[1].Time = ViewTimeAbsolute;
    ways[1].SplitAtCR = true;
    ways[2].GapMs = 10;
    ways[2].Time = ViewTimeDelta;
    for (const ViewOptions &options : ways) {
        CaptureReader reader;
        CaptureReaderStart(&reader, data, size);
        ViewState state;
        ViewStart(&state, &options);
        CaptureRecord record{};
        std::string out;
        int result;
        while ((result = CaptureNext(&reader, &record)) == 1) {
            FuzzCheck(record.Bytes >= data && record.Count <= size && record.Bytes + record.Count <= data + size,
                      "packet bytes outside the recording");
            if (record.Comment) {
                const uint8_t *comment = reinterpret_cast<const uint8_t *>(record.Comment);
                FuzzCheck(comment >= data && comment + record.CommentLength <= data + size,
                          "comment outside the recording");
            }
            ViewRecord(&state, &reader, &record, &out);
            if (out.size() > 1000000) out.clear();
        }
        ViewFinish(&state, &out);
        if (result < 0) {
            FuzzCheck(std::strlen(reader.Error) > 0, "a refusal without a reason");
            FuzzCheck(CaptureNext(&reader, &record) == 0, "reading went on after a refusal");
        }
    }
    return 0;
}
