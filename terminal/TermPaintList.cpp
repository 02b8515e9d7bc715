// The painting recorded as a list of calls and drawn later: the window
// copies what it must show while it holds ScreenLock and draws after
// letting it go.
#include "terminal/TermWindowLogic.h"

// Kind 0 is a fill, so the text-only fields (background, font, TextStart, Count) stay zero.
static void RecordFill(void *context, int x, int y, int width, int height, TermColour colour)
{
    TermPaintList *list = static_cast<TermPaintList *>(context);
    list->Calls.push_back(TermPaintCall{0, x, y, width, height, colour, 0, 0, 0, 0});
}

static void RecordText(void *context, int x, int y, int width, int height, const uint16_t *chars, int count,
                       TermColour text, TermColour background, int font)
{
    TermPaintList *list = static_cast<TermPaintList *>(context);
    // Every text call shares one Chars vector, so each records where its characters begin. For
    // example, a first call with 5 characters gets start 0 and the next gets 5.
    size_t start = list->Chars.size();
    // A count of zero or less copies nothing, and replay then passes nullptr instead of indexing
    // Chars.
    if (count > 0) list->Chars.insert(list->Chars.end(), chars, chars + count);
    list->Calls.push_back(TermPaintCall{1, x, y, width, height, text, background, font, start, count});
}

static void RecordLine(void *context, int x0, int y0, int x1, int y1, TermColour colour)
{
    TermPaintList *list = static_cast<TermPaintList *>(context);
    // A line stores its end point (x1, y1) in the Width and Height fields.
    list->Calls.push_back(TermPaintCall{2, x0, y0, x1, y1, colour, 0, 0, 0, 0});
}

TermPainter TermPaintRecorder(TermPaintList *list)
{
    // Clearing keeps each vector's capacity, so repeated recordings reuse the storage already
    // grown.
    list->Calls.clear();
    list->Chars.clear();
    return TermPainter{RecordFill, RecordText, RecordLine, list};
}

void TermPaintReplay(const TermPaintList *list, const TermPainter *painter)
{
    // Calls are replayed in recording order, so later calls draw over earlier ones just as they
    // would on the live painter.
    for (const TermPaintCall &call : list->Calls) {
        switch (call.Kind) {
        case 0: painter->Fill(painter->Context, call.X, call.Y, call.Width, call.Height, call.Colour); break;
        case 1:
            painter->Text(painter->Context, call.X, call.Y, call.Width, call.Height,
                          call.Count > 0 ? &list->Chars[call.TextStart] : nullptr, call.Count, call.Colour,
                          call.Background, call.Font);
            break;
        // Any kind other than 0 or 1 is drawn as a line.
        default: painter->Line(painter->Context, call.X, call.Y, call.Width, call.Height, call.Colour); break;
        }
    }
}
