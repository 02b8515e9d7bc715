// Painting the SDL window: the view through the shared run painter onto the
// window surface (one buffer, shown at once), then the scroll bars and the
// caret. Runs on the window thread; ScreenLock is held only while the view
// is recorded, the drawing happens after.
#include <algorithm>

#include "WindowSdl.h"

// Redraws the whole SDL window on every call. Under ScreenLock the view is recorded into a paint
// list and the cursor's cell is read; outside the lock the list is replayed through three
// callbacks (fill, text, line) onto the window surface. After that the caret is inverted, the
// scroll bars are drawn and the whole surface is shown. TermColour keeps red in its lowest byte,
// then green, then blue. SdlApplyCaretType sets the caret offsets and size that DrawCaret reads.
static Uint32 MapColour(SDL_Surface *surface, TermColour c)
{
    return SDL_MapRGB(surface->format, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

static SDL_Color ToSdlColor(TermColour c)
{
    // Same byte order as MapColour, always fully opaque.
    return SDL_Color{static_cast<Uint8>(c & 0xFF), static_cast<Uint8>((c >> 8) & 0xFF),
                     static_cast<Uint8>((c >> 16) & 0xFF), 255};
}

static void PaintFill(void *context, int x, int y, int width, int height, TermColour colour)
{
    SDL_Surface *surface = static_cast<SDL_Surface *>(context);
    SDL_Rect rect{x, y, width, height};
    SDL_FillRect(surface, &rect, MapColour(surface, colour));
}

static void PaintText(void *context, int x, int y, int width, int height, const uint16_t *chars,
                      int count, TermColour text, TermColour background, int font)
{
    SDL_Surface *surface = static_cast<SDL_Surface *>(context);
    SDL_Rect rect{x, y, width, height};
    // A font variant that was not loaded falls back to the normal font; with neither, only the
    // background is filled.
    TTF_Font *ttf = Sdl.Fonts[font] ? Sdl.Fonts[font] : Sdl.Fonts[FontNormalVariant];
    // Cells of the window's cell size: background and text from cached glyphs.
    if (ttf && count > 0 && width == count * CellWidth && height == CellHeight &&
        SdlDrawGlyphs(surface, ttf, font, x, y, CellWidth, CellHeight, chars, count, text, background))
        return;
    SDL_FillRect(surface, &rect, MapColour(surface, background));
    if (!ttf || count <= 0) return;
    // Room for ColumnStorage units plus the terminating zero that TTF_RenderUNICODE_Shaded needs;
    // longer runs are cut to ColumnStorage on the next lines.
    Uint16 buffer[ColumnStorage + 1];
    bool blank = true;
    count = std::min(count, ColumnStorage);
    for (int i = 0; i < count; ++i) {
        uint16_t ch = chars[i];
        // Each unit is rendered on its own, so control codes become spaces and surrogate halves
        // become U+FFFD; for example 0x09 gives ' ' and 0xD83D gives 0xFFFD.
        if (ch < 0x20 || (ch >= 0xD800 && ch <= 0xDFFF)) ch = ch < 0x20 ? ' ' : 0xFFFD;
        if (ch != ' ') blank = false;
        buffer[i] = ch;
    }
    buffer[count] = 0;
    // Spaces only: the background is all there is (unless underlined).
    if (blank && font != FontUnderlineVariant) return;
    SDL_Surface *glyphs = TTF_RenderUNICODE_Shaded(ttf, buffer, ToSdlColor(text), ToSdlColor(background));
    if (!glyphs) return;
    // The rendered text can be wider or taller than the run, so the blit is clipped to the run's
    // rectangle; the clip is removed again before returning.
    SDL_Rect clip = rect;
    SDL_SetClipRect(surface, &clip);
    SDL_Rect place{x, y, glyphs->w, glyphs->h};
    SDL_BlitSurface(glyphs, nullptr, surface, &place);
    SDL_SetClipRect(surface, nullptr);
    SDL_FreeSurface(glyphs);
}

static void PaintLine(void *context, int x0, int y0, int x1, int y1, TermColour colour)
{
    SDL_Surface *surface = static_cast<SDL_Surface *>(context);
    SDL_Rect rect;
    // A horizontal line is one pixel tall; for example (10,5) to (4,5) fills x 4, width 6. Any
    // other line is treated as vertical and is one pixel wide.
    if (y0 == y1) rect = SDL_Rect{std::min(x0, x1), y0, std::abs(x1 - x0), 1};
    else rect = SDL_Rect{x0, std::min(y0, y1), 1, std::abs(y1 - y0)};
    SDL_FillRect(surface, &rect, MapColour(surface, colour));
}

// The caret inverts the pixels of its rectangle, like the system caret.
// column and row: the cursor's cell in the view.
static void DrawCaret(SDL_Surface *surface, int clientWidth, int clientHeight, int column, int row)
{
    if (Sdl.CaretOff || !Sdl.HasFocus || Sdl.CaretWidth <= 0 || Sdl.CaretHeight <= 0) return;
    int x = column * CellWidth + Sdl.CaretOffsetX;
    int y = row * CellHeight + Sdl.CaretOffsetY;
    SDL_Rect caret{x, y, Sdl.CaretWidth, Sdl.CaretHeight};
    SDL_Rect client{0, 0, clientWidth, clientHeight};
    SDL_Rect area;
    // The caret is clipped to the client area, so the scroll bars are never inverted; a cursor
    // scrolled out of view gives no intersection and nothing is drawn.
    if (!SDL_IntersectRect(&caret, &client, &area)) return;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    int bpp = surface->format->BytesPerPixel;
    for (int row = area.y; row < area.y + area.h; ++row) {
        Uint8 *p = static_cast<Uint8 *>(surface->pixels) + row * surface->pitch + area.x * bpp;
        // Every byte of every pixel is flipped, so the colour is inverted whatever the pixel
        // format.
        for (int i = 0; i < area.w * bpp; ++i) p[i] = static_cast<Uint8>(~p[i]);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void SdlPaint()
{
    SDL_Surface *surface = SDL_GetWindowSurface(Sdl.Window);
    if (!surface) return;
    int clientWidth = 0, clientHeight = 0;
    SdlClientSize(&clientWidth, &clientHeight);
    bool blinkOn = TermBlinkPhaseOn(TermMilliClock());
    TermPaintList &view = Sdl.PaintView;
    TermPainter recorder = TermPaintRecorder(&view);
    ScreenLockEnter();
    TermPaintView(&recorder, clientWidth, 0, clientHeight, CellWidth, CellHeight, blinkOn, Sdl.Unusable);
    const ScreenBufferRecord &S = ScreenBuffer;
    // The cursor is read under the same lock as the recording, so the caret matches the recorded
    // view.
    int caretColumn = S.CursorColumn - S.LeftColumn, caretRow = S.CursorRow - S.TopLine;
    ScreenLockLeave();

    TermPainter painter{PaintFill, PaintText, PaintLine, surface};
    SDL_Rect client{0, 0, clientWidth, clientHeight};
    // Clipping to the client area keeps the replay off the scroll-bar strips.
    SDL_SetClipRect(surface, &client);
    TermPaintReplay(&view, &painter);
    SDL_SetClipRect(surface, nullptr);
    // The caret must come after the replay because it inverts the pixels just painted.
    DrawCaret(surface, clientWidth, clientHeight, caretColumn, caretRow);
    SDL_SetClipRect(surface, nullptr);
    SdlDrawScrollBars(surface, clientWidth, clientHeight);
    SDL_UpdateWindowSurface(Sdl.Window);
    // This paint has drawn the caret afresh, so any earlier hide no longer applies.
    SdlCaretHidden = false;
}

void SdlApplyCaretType(int type)
{
    // Cell sizes are copied now; the caret keeps this size until the next call.
    int cw = CellWidth, ch = CellHeight;
    switch (type) {
    case CaretUnderline:
        Sdl.CaretOff = false;
        Sdl.CaretOffsetX = 0;
        // With a cell 16 pixels high, the 2-pixel underline starts at offset 14.
        Sdl.CaretOffsetY = ch - 2;
        Sdl.CaretWidth = cw;
        Sdl.CaretHeight = 2;
        break;
    case CaretBar:
        Sdl.CaretOff = false;
        Sdl.CaretOffsetX = Sdl.CaretOffsetY = 0;
        Sdl.CaretWidth = 2;
        Sdl.CaretHeight = ch;
        break;
    case CaretBlock:
        Sdl.CaretOff = false;
        Sdl.CaretOffsetX = Sdl.CaretOffsetY = 0;
        Sdl.CaretWidth = cw;
        Sdl.CaretHeight = ch;
        break;
    case CaretHiddenType: Sdl.CaretOff = true; break;
    default: break;  // remembered, changes nothing
    }
    // Unknown types are still stored; NeedPaint makes the next pass show the new caret.
    Sdl.CaretType = type;
    Sdl.NeedPaint = true;
}
