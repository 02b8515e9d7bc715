// Moving the window's picture on the X server: when new lines push the
// text up, the server copies what it already shows instead of receiving the
// whole text area again. Where the copy's source was covered by another
// window the server cannot copy it; it says so (GraphicsExpose) and the
// caller sends the whole area.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>

#include "Window.h"

static GC CopyContext = nullptr;
static Display *ContextDisplay = nullptr;
static Window ContextWindow = 0;

bool SdlServerCanMove()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return Sdl.Window && SDL_GetWindowWMInfo(Sdl.Window, &info) && info.subsystem == SDL_SYSWM_X11;
}

bool SdlServerMove(int clientWidth, int clientHeight, int pixels)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!Sdl.Window || !SDL_GetWindowWMInfo(Sdl.Window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display *display = info.info.x11.display;
    Window window = info.info.x11.window;
    if (!CopyContext || display != ContextDisplay || window != ContextWindow) {
        if (CopyContext && display == ContextDisplay) XFreeGC(display, CopyContext);
        XGCValues values;
        values.graphics_exposures = True;
        CopyContext = XCreateGC(display, window, GCGraphicsExposures, &values);
        ContextDisplay = display;
        ContextWindow = window;
        if (!CopyContext) return false;
    }
    int height = clientHeight - std::abs(pixels);
    if (height <= 0 || clientWidth <= 0) return true;
    if (pixels > 0)
        XCopyArea(display, window, window, CopyContext, 0, pixels, clientWidth, height, 0, 0);
    else
        XCopyArea(display, window, window, CopyContext, 0, 0, clientWidth, height, 0, -pixels);
    XSync(display, False);
    bool whole = true;
    XEvent event;
    while (XCheckTypedWindowEvent(display, window, GraphicsExpose, &event)) whole = false;
    while (XCheckTypedWindowEvent(display, window, NoExpose, &event)) {
    }
    return whole;
}

void SdlServerMoveForget()
{
    if (CopyContext && ContextDisplay) XFreeGC(ContextDisplay, CopyContext);
    CopyContext = nullptr;
    ContextDisplay = nullptr;
    ContextWindow = 0;
}
