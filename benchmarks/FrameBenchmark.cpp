// What a received line costs the window, whatever draws it: the cells
// painted and the pixels sent to the screen per line, for readings coming
// in one per paint and for a full screen of scrolling text (many lines per
// paint, as at 1 MB/s with 60 paints a second), painting only what changed
// against painting the whole view every time. A 150 x 60 view of 7 x 14
// cells; "sent" counts the pixels of the rows drawn, which is what both
// windows hand to the screen (the text that only moved is moved by the
// screen itself: XCopyArea, ScrollWindowEx).
#include <benchmark/benchmark.h>

#include <string>

#include "terminal/Term.h"
#include "terminal/TermWindowLogic.h"

namespace {

constexpr int Columns = 150, Rows = 60, CW = 7, CH = 14;
constexpr int Width = Columns * CW, Height = Rows * CH;
const bool AllUsable[4] = {false, false, false, false};

void Write(const std::string &text)
{
    for (char ch : text) TermPutChar(static_cast<uint8_t>(ch));
}

std::string Reading(long n)
{
    std::string line = "\r\n" + std::to_string(n) + " ST,GS,+0012.345kg T+0000.100kg N+0012.245kg";
    line.resize(80 + 2, ' ');
    return line;
}

std::string TextLine(long n)
{
    std::string line = "\r\n";
    for (int i = 0; i < Columns - 1; ++i) line += static_cast<char>('A' + (n + i) % 26);
    return line;
}

// linesPerPaint lines of readings (80 columns) or text (150 columns), then
// a paint; whole: every paint draws and sends the whole view.
void FrameCost(benchmark::State &state, bool readings, bool whole)
{
    int linesPerPaint = static_cast<int>(state.range(0));
    TermSetColumns(Columns);
    TermSetLineCapacity(LineStorage);
    TermClearScreen();
    TermViewUpdate(Width, Height, CW, CH, nullptr, nullptr);
    long n = 0;
    for (; n < 2 * Rows; ++n) Write(readings ? Reading(n) : TextLine(n));
    static TermFrame shown, next;
    TermFramePlan plan;
    shown.Valid = false;
    TermFrameRecord(&shown, Width, Height, CW, CH, true, AllUsable);
    double cells = 0, sent = 0, lines = 0;
    for (auto _ : state) {
        for (int i = 0; i < linesPerPaint; ++i) Write(readings ? Reading(n++) : TextLine(n++));
        lines += linesPerPaint;
        TermViewUpdate(Width, Height, CW, CH, nullptr, nullptr);
        TermFrameRecord(&next, Width, Height, CW, CH, true, AllUsable);
        if (whole) shown.Valid = false;
        TermFramePlanUpdate(&shown, &next, &plan);
        int rows = plan.Full ? next.Rows : plan.RowsPainted;
        cells += static_cast<double>(rows) * Columns;
        sent += plan.Full ? static_cast<double>(Width) * Height : static_cast<double>(rows) * CH * Width;
        std::swap(shown, next);
    }
    state.counters["cells/line"] = cells / lines;
    state.counters["sent px/line"] = sent / lines;
}

void BM_ReadingsWhole(benchmark::State &state) { FrameCost(state, true, true); }
void BM_ReadingsChanged(benchmark::State &state) { FrameCost(state, true, false); }
void BM_ScrollingTextWhole(benchmark::State &state) { FrameCost(state, false, true); }
void BM_ScrollingTextChanged(benchmark::State &state) { FrameCost(state, false, false); }

// One reading a paint (115200 baud: 13 lines a second, 60 paints); a
// screen of text a paint (1 MB/s: about 110 lines of 150 columns a paint).
BENCHMARK(BM_ReadingsWhole)->Arg(1);
BENCHMARK(BM_ReadingsChanged)->Arg(1);
BENCHMARK(BM_ScrollingTextWhole)->Arg(1)->Arg(110);
BENCHMARK(BM_ScrollingTextChanged)->Arg(1)->Arg(110);

}  // namespace
