// Painting only what changed: the view is recorded as before, row by row,
// and compared with the painting the window already shows. Rows with the
// same calls give the same pixels, so only the others are drawn; when the
// view moved on the store (new lines pushed the text up) the old picture is
// moved first and the rows that came with it are compared at their new
// place.
#include "terminal/TermWindowLogic.h"

#include <algorithm>
#include <cstring>

void TermFrameRecord(TermFrame *frame, int clientWidth, int clientHeight, int cellWidth, int cellHeight,
                     bool blinkOn, const bool unusable[4])
{
    const ScreenBufferRecord &S = ScreenBuffer;
    TermPainter recorder = TermPaintRecorder(&frame->List);
    TermPaintView(&recorder, clientWidth, 0, clientHeight, cellWidth, cellHeight, blinkOn, unusable);
    int rows = std::max(S.VisibleRows.load(), 0);
    frame->Rows = rows;
    frame->ClientWidth = clientWidth;
    frame->ClientHeight = clientHeight;
    frame->CellWidth = cellWidth;
    frame->CellHeight = cellHeight;
    frame->TopRing = (S.FirstLine + std::max(S.TopLine.load(), 0)) % LineStorage;
    frame->RowStart.assign(static_cast<size_t>(rows) + 1, 0);
    // The calls come row after row; a call belongs to the row its top is in.
    const std::vector<TermPaintCall> &calls = frame->List.Calls;
    size_t c = 0;
    for (int r = 0; r < rows; ++r) {
        frame->RowStart[r] = static_cast<int>(c);
        int bottom = (r + 1) * cellHeight;
        while (c < calls.size() && calls[c].Y < bottom) ++c;
    }
    frame->RowStart[rows] = static_cast<int>(calls.size());
    frame->Valid = true;
}

void TermFrameRowBand(const TermFrame *frame, int row, int *top, int *height)
{
    *top = row * frame->CellHeight;
    *height = std::clamp(frame->ClientHeight - *top, 0, frame->CellHeight);
}

static int BandHeight(const TermFrame *frame, int row)
{
    int top = 0, height = 0;
    TermFrameRowBand(frame, row, &top, &height);
    return height;
}

// Row ra of a and row rb of b draw the same, each at its own height.
static bool RowsDrawSame(const TermFrame *a, int ra, const TermFrame *b, int rb)
{
    int na = a->RowStart[ra + 1] - a->RowStart[ra];
    int nb = b->RowStart[rb + 1] - b->RowStart[rb];
    if (na != nb) return false;
    int dya = ra * a->CellHeight, dyb = rb * b->CellHeight;
    for (int i = 0; i < na; ++i) {
        const TermPaintCall &x = a->List.Calls[a->RowStart[ra] + i];
        const TermPaintCall &y = b->List.Calls[b->RowStart[rb] + i];
        if (x.Kind != y.Kind || x.X != y.X || x.Width != y.Width || x.Y - dya != y.Y - dyb ||
            x.Colour != y.Colour || x.Background != y.Background || x.Font != y.Font || x.Count != y.Count)
            return false;
        // A line's Height is its end point's y.
        if (x.Kind == 2 ? x.Height - dya != y.Height - dyb : x.Height != y.Height) return false;
        if (x.Count > 0 && std::memcmp(&a->List.Chars[x.TextStart], &b->List.Chars[y.TextStart],
                                       sizeof(uint16_t) * static_cast<size_t>(x.Count)) != 0)
            return false;
    }
    return true;
}

// Rows of now that the old picture moved up by shift rows already shows.
static int ReusableRows(const TermFrame *old, const TermFrame *now, int shift, std::vector<uint8_t> *paint)
{
    int reused = 0;
    for (int r = 0; r < now->Rows; ++r) {
        int s = r + shift;
        // A row wholly below the client area is never seen.
        bool same = BandHeight(now, r) == 0 || (s >= 0 && s < old->Rows && BandHeight(old, s) >= BandHeight(now, r) &&
                    RowsDrawSame(old, s, now, r));
        if (paint) (*paint)[r] = same ? 0 : 1;
        if (same) ++reused;
    }
    return reused;
}

void TermFramePlanUpdate(const TermFrame *old, const TermFrame *now, TermFramePlan *plan)
{
    plan->Shift = 0;
    plan->RowPaint.assign(static_cast<size_t>(now->Rows), 1);
    plan->Full = !old->Valid || old->ClientWidth != now->ClientWidth || old->ClientHeight != now->ClientHeight ||
                 old->CellWidth != now->CellWidth || old->CellHeight != now->CellHeight || old->Rows != now->Rows;
    if (!plan->Full) {
        // The lines the view's first line moved on the ring; anything else
        // (an erase restarts the ring) is caught by the comparison.
        int moved = (now->TopRing - old->TopRing + LineStorage) % LineStorage;
        if (moved > LineStorage / 2) moved -= LineStorage;
        int best = ReusableRows(old, now, 0, nullptr);
        if (moved != 0 && moved > -now->Rows && moved < now->Rows &&
            ReusableRows(old, now, moved, nullptr) > best)
            plan->Shift = moved;
        ReusableRows(old, now, plan->Shift, &plan->RowPaint);
    }
    plan->RowsPainted = 0;
    for (uint8_t p : plan->RowPaint) plan->RowsPainted += p;
    int columns = now->CellWidth > 0 ? (now->ClientWidth + now->CellWidth - 1) / now->CellWidth : 0;
    plan->CellsPainted = plan->RowsPainted * columns;
}

void TermFrameDraw(const TermFrame *frame, const TermFramePlan *plan, const TermPainter *painter)
{
    const TermPaintList &list = frame->List;
    for (int r = 0; r < frame->Rows; ++r) {
        if (!plan->Full && !plan->RowPaint[r]) continue;
        for (int i = frame->RowStart[r]; i < frame->RowStart[r + 1]; ++i) {
            const TermPaintCall &call = list.Calls[i];
            switch (call.Kind) {
            case 0: painter->Fill(painter->Context, call.X, call.Y, call.Width, call.Height, call.Colour); break;
            case 1:
                painter->Text(painter->Context, call.X, call.Y, call.Width, call.Height,
                              call.Count > 0 ? &list.Chars[call.TextStart] : nullptr, call.Count, call.Colour,
                              call.Background, call.Font);
                break;
            default: painter->Line(painter->Context, call.X, call.Y, call.Width, call.Height, call.Colour); break;
            }
        }
    }
}
