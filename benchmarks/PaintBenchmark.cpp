// Painting the SDL window. A full repaint of a 150 x 60 view of coloured
// text (a colour change every 6 cells) and of one-colour text, drawn by the
// window's own painter on this thread; and the longest time a writer waits
// for ScreenLock while the real window thread repaints at full rate (every
// pass of its loop, since every line the writer stores asks for a repaint).
// Both need a display (DISPLAY, e.g. Xvfb) and are skipped without one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "frontend/sdl/Window.h"
#include "terminal/FrontEnd.h"
#include "terminal/Term.h"

namespace {

constexpr int PaintColumns = 150;
constexpr int PaintRows = 60;

bool HaveDisplay()
{
    const char *display = std::getenv("DISPLAY");
    return display && *display;
}

// A line of `columns` visible cells; with `coloured`, the foreground changes
// every 6 cells (one run of the painter each).
std::string PaintLine(int n, int columns, bool coloured)
{
    std::string line;
    int visible = 0;
    for (int i = 0; visible < columns; ++i) {
        if (coloured) line += "\x1b[" + std::to_string(31 + (n + i) % 7) + "m";
        for (int k = 0; k < 6 && visible < columns; ++k, ++visible)
            line += static_cast<char>('A' + (visible + n) % 26);
    }
    return line + "\x1b[0m\r\n";
}

void Write(const std::string &text)
{
    for (char ch : text) TermPutChar(static_cast<uint8_t>(ch));
}

// The store 150 wide, full of lines, so that every row of the view is text.
void FillStore(bool coloured)
{
    TermSetColumns(PaintColumns);
    TermSetLineCapacity(LineStorage);
    TermClearScreen();
    for (int n = 0; n < PaintRows * 2; ++n) Write(PaintLine(n, PaintColumns, coloured));
}

// The window as the window thread makes it, on this thread and shown.
bool OpenPaintWindow()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    if (TTF_Init() != 0) {
        SDL_Quit();
        return false;
    }
    Sdl.FontFace = "Lucida Console";
    Sdl.FontHeight = -12;
    if (!SdlFontsCreate()) {
        TTF_Quit();
        SDL_Quit();
        return false;
    }
    int w = 0, h = 0;
    SdlOuterSizeForCells(PaintColumns, PaintRows, &w, &h);
    Sdl.Window = SDL_CreateWindow("paint", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                  SDL_WINDOW_SHOWN);
    if (!Sdl.Window) {
        SdlFontsDelete();
        TTF_Quit();
        SDL_Quit();
        return false;
    }
    // Let the window be mapped before the first paint.
    SDL_Event event;
    for (int i = 0; i < 20; ++i) {
        while (SDL_PollEvent(&event)) {
        }
        SDL_Delay(5);
    }
    ScreenLockEnter();
    SdlUpdateView();
    ScreenLockLeave();
    return true;
}

void ClosePaintWindow()
{
    SDL_DestroyWindow(Sdl.Window);
    Sdl.Window = nullptr;
    SdlFontsDelete();
    TTF_Quit();
    SDL_Quit();
}

void PaintFullWindow(benchmark::State &state, bool coloured)
{
    if (!HaveDisplay()) {
        state.SkipWithError("skipped: no DISPLAY (run under Xvfb)");
        return;
    }
    FillStore(coloured);
    if (!OpenPaintWindow()) {
        state.SkipWithError("skipped: no SDL window on this display");
        return;
    }
    int visibleRows = ScreenBuffer.VisibleRows, visibleColumns = ScreenBuffer.VisibleColumns;
    // SdlPaint takes ScreenLock itself while it reads the store; each paint
    // is a whole one, as after a resize.
    for (auto _ : state) {
        Sdl.FullPaint = true;
        SdlPaint();
    }
    ClosePaintWindow();
    state.counters["rows"] = visibleRows;
    state.counters["columns"] = visibleColumns;
    state.counters["cells_per_second"] =
        benchmark::Counter(static_cast<double>(visibleRows) * visibleColumns, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PaintColouredWindow(benchmark::State &state) { PaintFullWindow(state, true); }
BENCHMARK(BM_PaintColouredWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintPlainWindow(benchmark::State &state) { PaintFullWindow(state, false); }
BENCHMARK(BM_PaintPlainWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window thread of the program, running until the benchmark ends it.
std::thread WindowThread;

bool StartWindowThread()
{
    WindowClosed = false;
    WindowReady = false;
    WindowThread = std::thread([] { TermWindowThread("paint"); });
    while (!WindowReady && !WindowClosed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!WindowReady) {
        WindowThread.join();
        WindowClosed = false;
        ExitCode = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        return false;
    }
    TermSetColumns(PaintColumns);
    TermSizeWindow(PaintColumns, PaintRows);
    TermShowWindow(PlatShowNormal);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}

void StopWindowThread()
{
    // The benchmark is the program here, and it has returned: the window
    // thread, closed, ends without waiting for the program to end the
    // process.
    ProgramReturned = true;
    WindowClosed = true;
    WindowThread.join();
    // The flags as they were, for the benchmarks that follow.
    ProgramReturned = false;
    WindowClosed = false;
    WindowReady = false;
    ReadersStop = false;
    ExitCode = 0;
}

// Coloured lines, one character at a time, each under its own ScreenLock
// like the receive path: the time to take the lock is the writer's wait.
void TimeWriterWaits(benchmark::State &state)
{
    std::string block;
    for (int n = 0; block.size() < 65536; ++n) block += PaintLine(n, PaintColumns, true);
    using Clock = std::chrono::steady_clock;
    std::vector<int64_t> waits;  // nanoseconds, one per character
    waits.reserve(1 << 22);
    int64_t longest = 0;
    for (auto _ : state) {
        for (char ch : block) {
            Clock::time_point before = Clock::now();
            ScreenLockEnter();
            Clock::time_point after = Clock::now();
            TermPutChar(static_cast<uint8_t>(ch));
            ScreenLockLeave();
            int64_t wait = std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count();
            longest = std::max(longest, wait);
            if (waits.size() < waits.capacity()) waits.push_back(wait);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
    std::sort(waits.begin(), waits.end());
    auto percentile = [&](double p) {
        return waits.empty() ? 0.0 : static_cast<double>(waits[static_cast<size_t>(p * (waits.size() - 1))]);
    };
    state.counters["longest_wait_ms"] = static_cast<double>(longest) / 1e6;
    state.counters["p999_wait_us"] = percentile(0.999) / 1e3;
    state.counters["p9999_wait_us"] = percentile(0.9999) / 1e3;
}

void BM_WriterWaitWhilePainting(benchmark::State &state)
{
    if (!HaveDisplay()) {
        state.SkipWithError("skipped: no DISPLAY (run under Xvfb)");
        return;
    }
    FillStore(true);
    // Further tries: a display that was just left by the last window can
    // refuse the next one for a moment.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) started = StartWindowThread();
    if (!started) {
        state.SkipWithError("skipped: no SDL window on this display");
        return;
    }
    TimeWriterWaits(state);
    StopWindowThread();
}
BENCHMARK(BM_WriterWaitWhilePainting)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same writer with no window at all: what the machine alone (other
// threads and processes taking the core) adds to the longest wait.
void BM_WriterWaitNoWindow(benchmark::State &state)
{
    FillStore(true);
    TimeWriterWaits(state);
}
BENCHMARK(BM_WriterWaitNoWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
