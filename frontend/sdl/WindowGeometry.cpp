// The SDL window's geometry as the terminal tells it: outer rectangles in
// screen pixels, the frame of the window manager included, as GetWindowRect
// and MoveWindow have them on Windows. Moving the window onto the rectangle
// it reports leaves it where it is; that is how a saved geometry is
// restored.
//
// SDL positions and sizes the client area; the frame is known only once the
// window manager has framed the window (never while it is hidden, never
// without a window manager). A geometry asked for before that is kept and
// reported as it was asked, and applied again once the frame is known, so a
// rectangle restored into the hidden window is the rectangle shown.
#include <algorithm>

#include "Window.h"

void SdlOwnGeometry() { Sdl.OwnGeometryUntil = SDL_GetTicks() + 2 * GeometrySettleMs; }

void SdlShown() { Sdl.ShownAt = SDL_GetTicks(); }

// The frame's four widths; false (all 0) while they are not known. SDL
// reports 0 until the window manager has told them, and a window without a
// frame (no window manager) has 0 for good: a frame still 0 a while after
// the window was shown is taken as it is.
static bool Frame(int *top, int *left, int *bottom, int *right)
{
    *top = *left = *bottom = *right = 0;
    if (!Sdl.Window || (SDL_GetWindowFlags(Sdl.Window) & SDL_WINDOW_HIDDEN)) return false;
    if (SDL_GetWindowBordersSize(Sdl.Window, top, left, bottom, right) != 0)
        *top = *left = *bottom = *right = 0;
    if (*top || *left || *bottom || *right) return true;
    return SDL_TICKS_PASSED(SDL_GetTicks(), Sdl.ShownAt + GeometrySettleMs);
}

void SdlOuterSizeForCells(int columns, int rows, int *width, int *height)
{
    int top = 0, left = 0, bottom = 0, right = 0;
    Frame(&top, &left, &bottom, &right);
    SdlWindowSizeForCells(columns, rows, width, height);
    *width += left + right;
    *height += top + bottom;
}

// The rectangle the other threads read: the pending one while it waits.
void SdlCacheGeometry()
{
    if (!Sdl.Window) return;
    if (Sdl.PendingKind == 1) {
        SdlCachedX = Sdl.PendingA;
        SdlCachedY = Sdl.PendingB;
        SdlCachedW = Sdl.PendingC;
        SdlCachedH = Sdl.PendingD;
        return;
    }
    int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(Sdl.Window, &x, &y);
    SDL_GetWindowSize(Sdl.Window, &w, &h);
    Frame(&top, &left, &bottom, &right);
    if (Sdl.PendingKind == 2) {
        x = Sdl.PendingA + left;
        y = Sdl.PendingB + top;
    }
    SdlCachedX = x - left;
    SdlCachedY = y - top;
    SdlCachedW = w + left + right;
    SdlCachedH = h + top + bottom;
}

static void Changed()
{
    SdlCacheGeometry();
    SdlUpdateView();
    Sdl.NeedPaint = true;
}

// The client area at (x, y) and width x height, the outer size less the
// frame; until the frame is known, the request waits to be applied again.
void SdlMoveOuter(int x, int y, int width, int height)
{
    int top = 0, left = 0, bottom = 0, right = 0;
    bool known = Frame(&top, &left, &bottom, &right);
    Sdl.PendingKind = known ? 0 : 1;
    Sdl.PendingA = x;
    Sdl.PendingB = y;
    Sdl.PendingC = width;
    Sdl.PendingD = height;
    SdlOwnGeometry();
    SDL_SetWindowPosition(Sdl.Window, x + left, y + top);
    SDL_SetWindowSize(Sdl.Window, std::max(width - left - right, 1), std::max(height - top - bottom, 1));
    Changed();
}

// The outer top-left corner at (x, y), the client area for the cells.
void SdlPlaceCells(int x, int y, int columns, int rows)
{
    int top = 0, left = 0, bottom = 0, right = 0;
    bool known = Frame(&top, &left, &bottom, &right);
    Sdl.PendingKind = known ? 0 : 2;
    Sdl.PendingA = x;
    Sdl.PendingB = y;
    Sdl.PendingC = columns;
    Sdl.PendingD = rows;
    int w = 0, h = 0;
    SdlWindowSizeForCells(columns, rows, &w, &h);
    SdlOwnGeometry();
    SDL_SetWindowPosition(Sdl.Window, x + left, y + top);
    SDL_SetWindowSize(Sdl.Window, w, h);
    Changed();
}

// The client area for the cells, the window staying where it is.
void SdlSizeCells(int columns, int rows)
{
    int w = 0, h = 0;
    SdlWindowSizeForCells(columns, rows, &w, &h);
    if (Sdl.PendingKind == 1) {  // the waiting rectangle keeps its corner
        SdlPlaceCells(Sdl.PendingA, Sdl.PendingB, columns, rows);
        return;
    }
    if (Sdl.PendingKind == 2) {
        Sdl.PendingC = columns;
        Sdl.PendingD = rows;
    }
    SdlOwnGeometry();
    SDL_SetWindowSize(Sdl.Window, w, h);
    Changed();
}

void SdlApplyPendingGeometry()
{
    if (!Sdl.PendingKind) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!Frame(&top, &left, &bottom, &right)) return;
    if (Sdl.PendingKind == 1) SdlMoveOuter(Sdl.PendingA, Sdl.PendingB, Sdl.PendingC, Sdl.PendingD);
    else SdlPlaceCells(Sdl.PendingA, Sdl.PendingB, Sdl.PendingC, Sdl.PendingD);
}

// Where the user put the window is where it is: nothing waits any more.
void SdlUserGeometry()
{
    Sdl.PendingKind = 0;
    SdlCacheGeometry();
}
