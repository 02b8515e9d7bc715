// The SDL terminal window: the window thread with its 10 ms loop, the view
// and its size limits. The window is created hidden and sized for
// ColumnCount x 60 cells; other threads reach it through requests that this
// thread runs on its next pass (WindowCalls.cpp).
#include "Window.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ZemriSub/ZemriSubPC.h"
#include "platform/Platform.h"
#include "terminal/Console.h"

SdlWindowState Sdl = {};
std::atomic<bool> SdlCaretHidden{false};
std::atomic<bool> SdlBlinkUsed{false};
std::atomic<uint32_t> SdlBlinkDue{0};
std::atomic<bool> SdlBlinkArmed{false};
std::atomic<bool> SdlWindowAlive{false};
std::atomic<int> SdlCachedX{0}, SdlCachedY{0}, SdlCachedW{0}, SdlCachedH{0};

// The window thread between SDL_Init and the end of SDL_Quit, and its id.
static std::atomic<bool> SdlThreadRunning{false};
static std::atomic<uint32_t> SdlThreadId{0};

// The process ends on another thread (the program thread after the window
// was closed, a fatal error): the libraries' own clean-up (Xlib's among
// them) runs after the at-exit handlers, and must not run while this
// thread still takes the window down. The window is closed, and the exit
// waits (two seconds at most) until SDL has quit. Ending on the window
// thread itself (the program thread did not answer a close), SDL has quit.
static void WaitForWindowAtExit()
{
    if (!SdlThreadRunning || PlatThreadId() == SdlThreadId) return;
    WindowClosed = true;
    for (int i = 0; i < 200 && SdlThreadRunning; ++i) PlatSleepMs(10);
}

void SdlClientSize(int *width, int *height)
{
    int w = 0, h = 0;
    if (Sdl.Window) SDL_GetWindowSize(Sdl.Window, &w, &h);
    *width = std::max(w - ScrollBarSize, 0);
    *height = std::max(h - ScrollBarSize, 0);
}

// The window's own size is its client area: the text plus the two bars.
void SdlWindowSizeForCells(int columns, int rows, int *width, int *height)
{
    *width = columns * CellWidth + ScrollBarSize;
    *height = rows * CellHeight + ScrollBarSize;
}

void SdlUpdateSizeLimits()
{
    if (!Sdl.Window) return;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    SdlWindowSizeForCells(10, 10, &minW, &minH);
    SdlWindowSizeForCells(ScreenBuffer.ColumnCount + 1, LineStorage, &maxW, &maxH);
    // Told to the window manager only when they change: not for every line
    // that comes in.
    static int lastMinW = -1, lastMinH = -1, lastMaxW = -1;
    static SDL_Window *lastWindow = nullptr;
    if (Sdl.Window == lastWindow && minW == lastMinW && minH == lastMinH && maxW == lastMaxW) return;
    lastWindow = Sdl.Window;
    lastMinW = minW;
    lastMinH = minH;
    lastMaxW = maxW;
    SDL_SetWindowMinimumSize(Sdl.Window, minW, minH);
    SDL_SetWindowMaximumSize(Sdl.Window, maxW, 16384);
}

void SdlUpdateView()
{
    int w = 0, h = 0;
    SdlClientSize(&w, &h);
    TermViewUpdate(w, h, CellWidth, CellHeight, &Sdl.VBar, &Sdl.HBar);
}

std::atomic<bool> SdlVideoFailed{false};

// No window: what failed in this system's terms, the reason (SDL's own
// unless given) and the display it tried, on standard error. A message box
// only while SDL's video runs; after a failed start SDL must not be called
// for one.
static void Fail(const char *what, bool videoUp, const std::string &given = std::string())
{
    const char *display = SDL_getenv("DISPLAY");
    const char *error = SDL_GetError();
    std::string reason = !given.empty() ? given : error ? error : "";
    std::string text = std::string("no window: ") + what;
    if (!reason.empty()) text += ": " + reason;
    text += std::string(" (DISPLAY ") + (display && *display ? display : "not set") + ")";
    if (videoUp) {
        PlatWindowMessageBox(text.c_str(), "Tavrel");
    } else {
        SdlVideoFailed = true;
        std::string line = "Tavrel: " + text + "\n";
        PlatWriteStderr(line.data(), static_cast<int>(line.size()));
    }
    ExitCode = 1;
    WindowClosed = true;
    DebugPrint("TTY Stopped");
}

static void SetDefaults()
{
    ScreenBufferRecord &S = ScreenBuffer;
    ScreenLockEnter();
    S.LineCapacity = LineStorage;
    S.ColumnCount = 120;
    S.ScreenFore = 0xFFFFFF;
    S.ScreenBack = 0x000000;
    S.CurrentFore = S.ScreenFore.load();
    S.CurrentBack = S.ScreenBack.load();
    ScreenLockLeave();
    Sdl.FontFace = "Lucida Console";
    Sdl.FontHeight = -12;
}

constexpr uint32_t PassMs = 10;
constexpr uint32_t RestingPassMs = 100;
constexpr int QuietPassesBeforeRest = 20;

// Milliseconds until the paint the pacing holds back is due; 0 when no
// paint waits.
static uint32_t PaintDueInMs()
{
    if (!Sdl.NeedPaint || WindowClosed) return 0;
    uint32_t since = SDL_GetTicks() - Sdl.LastPaint;
    return since >= PaintIntervalMs ? 0 : PaintIntervalMs - since;
}

// One pass of the loop: the requests of the dirty flags, other threads'
// requests, the blink tick, the end of a move or resize, the events. True
// when it had something to do.
static bool Pass()
{
    ScreenBufferRecord &S = ScreenBuffer;
    SdlRunRequests();
    if (S.ScrollInfoDirty) {
        ScreenLockEnter();
        S.ScrollInfoDirty = false;
        SdlUpdateView();
        SdlUpdateSizeLimits();
        ScreenLockLeave();
        Sdl.NeedPaint = true;
    }
    if (S.CaretDirty) {
        S.CaretDirty = false;
        if (!Sdl.CaretOff && Sdl.HasFocus) Sdl.NeedPaint = true;
    }
    if (S.RepaintDirty) {
        S.RepaintDirty = false;
        Sdl.NeedPaint = true;
    }
    // The blink tick: repaint and re-arm for the next multiple of 375 ms.
    if (SdlBlinkUsed && SdlBlinkArmed && SDL_TICKS_PASSED(SDL_GetTicks(), SdlBlinkDue.load())) {
        Sdl.NeedPaint = true;
        SdlBlinkDue = SDL_GetTicks() + 375 - TermMilliClock() % 375;
    }
    if (Sdl.GeometryPending && SDL_GetTicks() - Sdl.LastGeometryEvent >= GeometrySettleMs &&
        !(SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK)) {
        Sdl.GeometryPending = false;
        GeometryChanged = true;
    }
    SDL_Event event;
    bool busy = Sdl.GeometryPending || Selecting || OutputPaused;
    while (!WindowClosed && SDL_PollEvent(&event)) {
        SdlHandleEvent(event);
        // SDL marks the end of each round of its own queue with a sentinel.
        if (event.type != SDL_POLLSENTINEL) busy = true;
    }
    SdlApplyPendingGeometry();
    // Paced: while frames follow each other, at most one paint every
    // PaintIntervalMs (what is asked for meanwhile waits for the next); the
    // first change after a quiet spell is painted at once; none without a
    // change.
    if (Sdl.NeedPaint && !WindowClosed) {
        busy = true;
        if (Sdl.FullPaint || SDL_GetTicks() - Sdl.LastPaint >= PaintIntervalMs) {
            Sdl.NeedPaint = false;
            Sdl.LastPaint = SDL_GetTicks();
            SdlPacedUntil = Sdl.LastPaint + PaintIntervalMs;
            SdlPaint();
        }
    }
    return busy;
}

// Without a display SDL falls back to drivers that show nothing, where
// nobody could read the output or close the window: unless asked for by
// name (SDL_VIDEODRIVER), they count as no window at all.
static bool UsableVideoDriver()
{
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const char *wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (wanted && *wanted) return true;
    return SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0 &&
           SDL_strcmp(driver, "evdev") != 0;
}

int TermWindowThread(const char *title)
{
    DebugPrint("TTY Started");
    static bool exitHandlerSet = false;
    if (!exitHandlerSet) exitHandlerSet = std::atexit(WaitForWindowAtExit) == 0;
    SdlThreadId = PlatThreadId();
    SdlThreadRunning = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window surface is drawn in memory: no GL driver is needed.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char *failed = nullptr;
    std::string reason;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        failed = "SDL could not start its video";
    } else if (!UsableVideoDriver()) {
        // SDL fell back to a driver that shows nothing: no display could
        // be opened.
        const char *driver = SDL_GetCurrentVideoDriver();
        failed = "no display could be opened";
        reason = std::string("SDL found only its \"") + (driver ? driver : "none") + "\" video driver";
    } else if (TTF_Init() != 0) {
        failed = "the font library could not start";
    }
    if (failed) {
        DebugPrint("TTY SDL: %s", SDL_GetError());
        Fail(failed, false, reason);
        SdlThreadRunning = false;
        return -1;
    }
    SetDefaults();
    if (!SdlFontsCreate()) {
        Fail("no font to draw with", true);
        SdlThreadRunning = false;
        return -1;
    }
    int w = 0, h = 0;
    SdlWindowSizeForCells(ScreenBuffer.ColumnCount, 60, &w, &h);
    Sdl.Window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!Sdl.Window) {
        DebugPrint("TTY SDL: %s", SDL_GetError());
        SdlFontsDelete();
        Fail("SDL could not create it", true);
        SdlThreadRunning = false;
        return -1;
    }
    Sdl.WindowId = SDL_GetWindowID(Sdl.Window);
    SDL_StartTextInput();
    SdlUpdateSizeLimits();
    SdlUpdateView();
    SdlCacheGeometry();
    SdlWindowAlive = true;
    WindowReady = true;
    // Between passes the window waits for its next event (a key, the mouse,
    // a repaint, a writer's wake: the next pass comes at once), for at most
    // 10 ms while anything happens; after a fifth of a second with nothing
    // to do it rests, waiting up to RestingPassMs, so that a quiet program
    // costs next to nothing. A paint held back by the pacing is waited for
    // without looking at events: the writer's wakes meanwhile would only
    // bring passes that cannot paint yet.
    int quietPasses = 0;
    while (!WindowClosed) {
        quietPasses = Pass() ? 0 : quietPasses + 1;
        uint32_t due = PaintDueInMs();
        if (due > 0) {
            PlatSleepMs(due < PassMs ? due : PassMs);
            continue;
        }
        SDL_Event event;
        uint32_t wait = quietPasses < QuietPassesBeforeRest ? PassMs : RestingPassMs;
        // Right after a paint, writers leave the window alone until the
        // next paint may come: it then looks at the flags itself.
        uint32_t sincePaint = SDL_GetTicks() - Sdl.LastPaint;
        if (sincePaint < PaintIntervalMs) wait = PaintIntervalMs - sincePaint;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(wait)) && event.type != SDL_POLLSENTINEL) {
            SdlHandleEvent(event);
            quietPasses = 0;
        }
    }
    SdlWindowAlive = false;
    ReadersStop = true;
    SdlRunRequests();  // release waiting callers
    SdlFontsDelete();
    SdlServerMoveForget();
    SDL_DestroyWindow(Sdl.Window);
    Sdl.Window = nullptr;
    TTF_Quit();
    SDL_Quit();
    SdlThreadRunning = false;
    DebugPrint("TTY Stopped");
    // The program thread ends the process; this thread only when it does not.
    TermAwaitProgramExit();
    return 0;
}
