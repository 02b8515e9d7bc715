// Window control for any thread: show, title, colours, font, position and
// size. Without a window the window calls do nothing.
#include "terminal/Term.h"

#include "terminal/FrontEnd.h"

// Passes window requests through to the platform window layer: show, title, font, move, place,
// size, embedding and the rect query. RGB setters pack each colour: text colours become the
// current fore or back, while screen colours are written under ScreenLock and flag a repaint.
void TermShowWindow(int showCommand) { PlatWindowShow(showCommand); }

void TermSetTitle(DynamicString value)
{
    // The extra reference keeps the text alive while the platform call reads it.
    StringAddRef(&value);
    PlatWindowSetTitle(StringText(value));
    StringReleaseArgument(&value);
}

static TermColour Rgb(int red, int green, int blue)
{
    // Each component is masked to 8 bits, red lowest, so out-of-range values wrap: Rgb(266, 0,
    // 255) packs as 0xFF000A.
    return static_cast<TermColour>(red & 0xFF) | static_cast<TermColour>(green & 0xFF) << 8 |
           static_cast<TermColour>(blue & 0xFF) << 16;
}

TermColour TermSetTextRGB(int red, int green, int blue)
{
    TermColour colour = Rgb(red, green, blue);
    TermSetFore(colour);
    return colour;
}

TermColour TermSetBackRGB(int red, int green, int blue)
{
    TermColour colour = Rgb(red, green, blue);
    TermSetBack(colour);
    return colour;
}

void TermSetScreenForeRGB(int red, int green, int blue)
{
    ScreenLockEnter();
    ScreenBuffer.ScreenFore = Rgb(red, green, blue);
    ScreenBuffer.RepaintDirty = true;
    ScreenLockLeave();
}

void TermSetScreenBackRGB(int red, int green, int blue)
{
    ScreenLockEnter();
    ScreenBuffer.ScreenBack = Rgb(red, green, blue);
    ScreenBuffer.RepaintDirty = true;
    ScreenLockLeave();
}

void TermSetFont(const char *face, int height)
{
    ScreenLockEnter();
    // A null face is passed as an empty string; scroll information and picture are both flagged
    // for refresh.
    PlatWindowSetFont(face ? face : "", height);
    ScreenBuffer.ScrollInfoDirty = true;
    ScreenBuffer.RepaintDirty = true;
    ScreenLockLeave();
}

void TermMoveWindow(int x, int y, int width, int height) { PlatWindowMove(x, y, width, height); }
void TermPlaceWindow(int x, int y, int columns, int rows) { PlatWindowPlace(x, y, columns, rows); }
void TermSizeWindow(int columns, int rows) { PlatWindowSizeCells(columns, rows); }

void TermGetWindowRect(int *x, int *y, int *width, int *height)
{
    int rx = 0, ry = 0, rw = 0, rh = 0;
    PlatWindowGetRect(&rx, &ry, &rw, &rh);
    if (x) *x = rx;
    if (y) *y = ry;
    if (width) *width = rw;
    if (height) *height = rh;
}

// exchange reads and clears in one step, so each raised flag is reported to one caller only.
bool TermTakeGeometryChanged() { return GeometryChanged.exchange(false); }

void TermEmbed(uintptr_t parent) { PlatWindowEmbed(parent); }
