// Internal state of the SDL terminal window, shared by its source files.
// Everything here belongs to the window thread unless it is atomic.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/FrontEnd.h"
#include "terminal/TermWindowLogic.h"

constexpr int ScrollBarSize = 16;      // thickness of the two bars, pixels
constexpr uint32_t GeometrySettleMs = 400;  // a move/resize ends after this quiet time

// A picture on a surface and what it was painted from: the view's rows,
// the caret inverted on it, the scroll bars drawn.
struct SdlPicture {
    TermFrame Shown;             // the painting the surface shows
    TermFrame Next;              // the one being made
    TermFramePlan Plan;
    bool CaretDrawn;
    SDL_Rect CaretRect;
    // Per window row: the surface's pixels are not what the screen shows
    // (the screen moved its picture, the surface kept its own).
    std::vector<uint8_t> Stale;
    bool BarsDrawn;
    ScrollBarState VBar, HBar;   // as drawn
};

struct SdlWindowState {
    SDL_Window *Window;
    uint32_t WindowId;
    TTF_Font *Fonts[4];          // normal, underline, bold, italic
    bool Unusable[4];
    std::string FontFace;        // guarded by the request lock
    int FontHeight;
    // Read by the writers too (PlatWindowHideCaretForWrite).
    std::atomic<bool> HasFocus;
    int CaretType;
    std::atomic<bool> CaretOff;
    int CaretOffsetX, CaretOffsetY;
    int CaretWidth, CaretHeight;
    bool NeedPaint;              // something asks for a repaint
    ScrollBarState VBar, HBar;   // last state given to the bars
    // Scroll-bar drag: 0 none, 1 vertical thumb, 2 horizontal thumb.
    int BarDrag;
    int BarDragGrab;             // pointer offset inside the thumb
    bool Capturing;              // the left button is held over the text
    // A move or resize by the user ends once the window has been quiet.
    uint32_t LastGeometryEvent;
    bool GeometryPending;
    uint32_t OwnGeometryUntil;   // our own moves do not count as the user's
    // A geometry asked for before the window manager has told its frame (a
    // hidden window has none yet): applied again once the frame is known.
    // Kind 0 none, 1 an outer rectangle (A, B, C, D = x, y, width, height),
    // 2 cells (x, y, columns, rows).
    int PendingKind;
    uint32_t ShownAt;            // SDL_GetTicks when the window was last shown
    int PendingA, PendingB, PendingC, PendingD;
    // What the window surface shows, for painting only what changed, and
    // the rectangles a paint changed. Here rather than statics of the paint
    // procedure: those would be destroyed by the exit of another thread while
    // this thread still draws; this record goes only after the window thread
    // has quit SDL (the exit waits for it).
    SdlPicture Picture;
    std::vector<SDL_Rect> Changed;
    bool FullPaint;              // the next paint draws and sends everything
    SDL_Surface *PaintedSurface; // the surface last painted
    bool ServerMoves;            // the screen moves the picture (X11)
    uint32_t LastPaint;          // SDL_GetTicks of the last paint
};

extern SdlWindowState Sdl;
extern std::atomic<bool> SdlCaretHidden;
extern std::atomic<bool> SdlBlinkUsed;
extern std::atomic<uint32_t> SdlBlinkDue;     // SDL_GetTicks time of the next tick
extern std::atomic<bool> SdlBlinkArmed;
extern std::atomic<bool> SdlWakePending;     // a wake event is on its way
// Until this tick (SDL_GetTicks) the pacing allows no paint and the window
// looks at the dirty flags then by itself: a writer need not wake it.
extern std::atomic<uint32_t> SdlPacedUntil;
extern std::atomic<bool> SdlWindowAlive;      // the window exists and takes requests
// SDL's video could not be started: nothing may call SDL for a window or
// a message box.
extern std::atomic<bool> SdlVideoFailed;
extern std::atomic<int> SdlCachedX, SdlCachedY, SdlCachedW, SdlCachedH;

// Fonts (WindowFont.cpp).
bool SdlFontsCreate();
// Draws count characters cell by cell from cached glyphs over a background
// already filled; false when the surface's format needs the slow way.
bool SdlDrawGlyphs(SDL_Surface *surface, TTF_Font *ttf, int font, int x, int y, int cellWidth, int cellHeight,
                   const uint16_t *chars, int count, TermColour text, TermColour background);
// Forgets the cached glyphs (the fonts changed).
void SdlGlyphCacheClear();
void SdlFontsDelete();

// Client area (the window less the two bars).
void SdlClientSize(int *width, int *height);
// The SDL window's own size for columns x rows cells: the text and the bars.
void SdlWindowSizeForCells(int columns, int rows, int *width, int *height);
void SdlUpdateSizeLimits();
void SdlUpdateView();         // view and bars from the client size

// Geometry (WindowGeometry.cpp): outer rectangles in screen pixels, the
// window manager's frame included, as on Windows.
void SdlCacheGeometry();
void SdlOwnGeometry();            // what follows for a while is not the user's
void SdlShown();                  // the window was shown: its frame comes
void SdlOuterSizeForCells(int columns, int rows, int *width, int *height);
void SdlMoveOuter(int x, int y, int width, int height);
void SdlPlaceCells(int x, int y, int columns, int rows);
void SdlSizeCells(int columns, int rows);
void SdlApplyPendingGeometry();   // each pass
void SdlUserGeometry();           // the user moved or sized the window

// Painting (WindowPaint.cpp): what changed since the last paint, or the
// whole window after Sdl.FullPaint; takes ScreenLock only while it records
// the view. At most one paint every PaintIntervalMs.
constexpr uint32_t PaintIntervalMs = 16;
void SdlPaint();
// Brings picture on surface (client area clientWidth x clientHeight, the
// bars beside and below it) up to date with the view: everything when full,
// else the rows that changed, the picture moved first when the view moved
// on the store. The rectangles changed on the surface go to rects.
// The picture moved by *movedPixels (up; down when negative): the screen
// must move likewise before the rectangles are sent. With moveSurface the
// surface's pixels move too (the screen may then take the whole client
// area instead); without it only the screen moves, the rows not painted keep
// their old pixels on the surface, and the surface is never sent but in the
// rectangles painted since (a failed move on the screen takes a full paint).
void SdlPaintSurface(SdlPicture *picture, SDL_Surface *surface, int clientWidth, int clientHeight, bool full,
                     bool moveSurface, std::vector<SDL_Rect> *rects, int *movedPixels);
// Moves the client area's pixels on the screen (WindowServerCopy.cpp);
// false when the screen could not move all of them.
bool SdlServerMove(int clientWidth, int clientHeight, int pixels);
// The screen can move the window's pixels itself (an X11 window).
bool SdlServerCanMove();
void SdlServerMoveForget();  // before the window goes
// Caret (WindowPaint.cpp).
void SdlApplyCaretType(int type);

// Scroll bars (WindowScrollBars.cpp).
void SdlDrawScrollBars(SDL_Surface *surface, int clientWidth, int clientHeight);
bool SdlScrollBarMouseDown(int x, int y);   // true when the point was on a bar
void SdlScrollBarMouseMove(int x, int y);
void SdlScrollBarMouseUp();

// Input (WindowInput.cpp).
void SdlHandleEvent(const SDL_Event &event);

// Requests from other threads (WindowCalls.cpp), run by the window thread.
void SdlRunRequests();
void SdlCopySelection();
