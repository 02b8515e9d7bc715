// Painting the SDL window: the view through the shared run painter onto the
// window surface (one buffer, shown at once), then the caret and the scroll
// bars. Only the rows that changed since the last paint are drawn and only
// the changed rectangles go to the screen; when new lines moved the text up
// the X server moves the picture it shows, and the surface is left as it is
// (moving it would cost as much again); elsewhere the surface moves too.
// Runs on the window thread; ScreenLock is held only while the view is
// recorded, the drawing happens after.
#include <algorithm>
#include <cstring>

#include "Window.h"

static Uint32 MapColour(SDL_Surface *surface, TermColour c)
{
    return SDL_MapRGB(surface->format, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

static SDL_Color ToSdlColor(TermColour c)
{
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
    TTF_Font *ttf = Sdl.Fonts[font] ? Sdl.Fonts[font] : Sdl.Fonts[FontNormalVariant];
    // Cells of the window's cell size: background and text from cached glyphs.
    if (ttf && count > 0 && width == count * CellWidth && height == CellHeight &&
        SdlDrawGlyphs(surface, ttf, font, x, y, CellWidth, CellHeight, chars, count, text, background))
        return;
    SDL_FillRect(surface, &rect, MapColour(surface, background));
    if (!ttf || count <= 0) return;
    Uint16 buffer[ColumnStorage + 1];
    bool blank = true;
    count = std::min(count, ColumnStorage);
    for (int i = 0; i < count; ++i) {
        uint16_t ch = chars[i];
        if (ch < 0x20 || (ch >= 0xD800 && ch <= 0xDFFF)) ch = ch < 0x20 ? ' ' : 0xFFFD;
        if (ch != ' ') blank = false;
        buffer[i] = ch;
    }
    buffer[count] = 0;
    // Spaces only: the background is all there is (unless underlined).
    if (blank && font != FontUnderlineVariant) return;
    SDL_Surface *glyphs = TTF_RenderUNICODE_Shaded(ttf, buffer, ToSdlColor(text), ToSdlColor(background));
    if (!glyphs) return;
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
    if (y0 == y1) rect = SDL_Rect{std::min(x0, x1), y0, std::abs(x1 - x0), 1};
    else rect = SDL_Rect{x0, std::min(y0, y1), 1, std::abs(y1 - y0)};
    SDL_FillRect(surface, &rect, MapColour(surface, colour));
}

// The caret inverts the pixels of its rectangle, like the system caret;
// inverting them again takes it away. area is inside the surface.
static void InvertArea(SDL_Surface *surface, const SDL_Rect &area)
{
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    int bpp = surface->format->BytesPerPixel;
    for (int row = area.y; row < area.y + area.h; ++row) {
        Uint8 *p = static_cast<Uint8 *>(surface->pixels) + row * surface->pitch + area.x * bpp;
        for (int i = 0; i < area.w * bpp; ++i) p[i] = static_cast<Uint8>(~p[i]);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// The caret's rectangle inside the client area for the cursor's cell in the
// view (column, row); false when no caret shows.
static bool CaretArea(int clientWidth, int clientHeight, int column, int row, SDL_Rect *area)
{
    if (Sdl.CaretOff || !Sdl.HasFocus || Sdl.CaretWidth <= 0 || Sdl.CaretHeight <= 0) return false;
    int x = column * CellWidth + Sdl.CaretOffsetX;
    int y = row * CellHeight + Sdl.CaretOffsetY;
    SDL_Rect caret{x, y, Sdl.CaretWidth, Sdl.CaretHeight};
    SDL_Rect client{0, 0, clientWidth, clientHeight};
    return SDL_IntersectRect(&caret, &client, area) == SDL_TRUE;
}

// Moves the client area's pixels up by `pixels` (down when negative).
static void MovePicture(SDL_Surface *surface, int clientWidth, int clientHeight, int pixels)
{
    int height = std::min(clientHeight, surface->h) - std::abs(pixels);
    int bytes = std::min(clientWidth, surface->w) * surface->format->BytesPerPixel;
    if (height <= 0 || bytes <= 0) return;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    Uint8 *base = static_cast<Uint8 *>(surface->pixels);
    if (pixels > 0) {
        for (int y = 0; y < height; ++y)
            std::memmove(base + y * surface->pitch, base + (y + pixels) * surface->pitch, bytes);
    } else {
        for (int y = height - 1; y >= 0; --y)
            std::memmove(base + (y - pixels) * surface->pitch, base + y * surface->pitch, bytes);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

static bool SameBar(const ScrollBarState &a, const ScrollBarState &b)
{
    return a.Needed == b.Needed && a.Max == b.Max && a.Page == b.Page && a.Pos == b.Pos;
}

// Rows of the frame whose pixel band meets the rectangle are marked for
// painting; with only, those of them that only marks.
static void PaintRowsUnder(const TermFrame &frame, const SDL_Rect &rect, std::vector<uint8_t> *rows,
                           const std::vector<uint8_t> *only = nullptr)
{
    for (int r = 0; r < frame.Rows && r < static_cast<int>(rows->size()); ++r) {
        int top = 0, height = 0;
        TermFrameRowBand(&frame, r, &top, &height);
        bool meets = height > 0 && top < rect.y + rect.h && rect.y < top + height;
        if (meets && (!only || (r < static_cast<int>(only->size()) && (*only)[r]))) (*rows)[r] = 1;
    }
}

void SdlPaintSurface(SdlPicture *picture, SDL_Surface *surface, int clientWidth, int clientHeight, bool full,
                     bool moveSurface, std::vector<SDL_Rect> *rects, int *movedPixels)
{
    rects->clear();
    *movedPixels = 0;
    bool blinkOn = TermBlinkPhaseOn(TermMilliClock());
    TermFrame &next = picture->Next;
    ScreenLockEnter();
    TermFrameRecord(&next, clientWidth, clientHeight, CellWidth, CellHeight, blinkOn, Sdl.Unusable);
    const ScreenBufferRecord &S = ScreenBuffer;
    int caretColumn = S.CursorColumn - S.LeftColumn, caretRow = S.CursorRow - S.TopLine;
    ScreenLockLeave();

    TermFramePlan &plan = picture->Plan;
    if (full) picture->Shown.Valid = false;
    TermFramePlanUpdate(&picture->Shown, &next, &plan);
    std::vector<uint8_t> &stale = picture->Stale;
    if (plan.Full) stale.assign(static_cast<size_t>(next.Rows), 0);
    else stale.resize(static_cast<size_t>(next.Rows), 0);
    SDL_Rect client{0, 0, clientWidth, clientHeight};
    if (!plan.Full) {
        if (plan.Shift != 0 && !moveSurface) {
            // The screen moves its picture, old caret and all; the surface
            // keeps its pixels, which no longer match any row. The row the
            // old caret moved to is painted afresh.
            *movedPixels = plan.Shift * CellHeight;
            stale.assign(stale.size(), 1);
            if (picture->CaretDrawn) {
                SDL_Rect moved = picture->CaretRect;
                moved.y -= *movedPixels;
                PaintRowsUnder(next, moved, &plan.RowPaint);
            }
        } else {
            // Back to the picture as painted, then moved with the text.
            if (picture->CaretDrawn) {
                InvertArea(surface, picture->CaretRect);
                rects->push_back(picture->CaretRect);
            }
            if (plan.Shift != 0) {
                *movedPixels = plan.Shift * CellHeight;
                MovePicture(surface, clientWidth, clientHeight, *movedPixels);
                // Rows the surface had not brought up to date move with it;
                // rows coming in are painted.
                int rows = static_cast<int>(stale.size()), shift = plan.Shift;
                for (int i = 0; i < rows; ++i) {
                    int r = shift > 0 ? i : rows - 1 - i, from = r + shift;
                    stale[r] = from >= 0 && from < rows ? stale[from] : 0;
                }
                // The screen moves its old caret with the rest.
                if (picture->CaretDrawn) {
                    SDL_Rect moved = picture->CaretRect;
                    moved.y -= *movedPixels;
                    SDL_Rect inside;
                    if (SDL_IntersectRect(&moved, &client, &inside)) rects->push_back(inside);
                }
            }
        }
    }
    // The caret inverts what the surface holds: its row must be up to date.
    SDL_Rect caret;
    bool caretShows = CaretArea(clientWidth, clientHeight, caretColumn, caretRow, &caret);
    if (caretShows && !plan.Full) PaintRowsUnder(next, caret, &plan.RowPaint, &stale);
    picture->CaretDrawn = false;
    TermPainter painter{PaintFill, PaintText, PaintLine, surface};
    SDL_SetClipRect(surface, &client);
    TermFrameDraw(&next, &plan, &painter);
    SDL_SetClipRect(surface, nullptr);
    if (plan.Full) {
        rects->push_back(SDL_Rect{0, 0, surface->w, surface->h});
    } else {
        // Neighbouring rows go as one rectangle.
        for (int r = 0; r < next.Rows;) {
            if (!plan.RowPaint[r]) {
                ++r;
                continue;
            }
            int first = r;
            while (r < next.Rows && plan.RowPaint[r]) stale[r++] = 0;
            int top = 0, height = 0, lastTop = 0, lastHeight = 0;
            TermFrameRowBand(&next, first, &top, &height);
            TermFrameRowBand(&next, r - 1, &lastTop, &lastHeight);
            if (lastTop + lastHeight > top) rects->push_back(SDL_Rect{0, top, clientWidth, lastTop + lastHeight - top});
        }
    }
    if (caretShows) {
        InvertArea(surface, caret);
        picture->CaretDrawn = true;
        picture->CaretRect = caret;
        rects->push_back(caret);
    }
    if (plan.Full || !picture->BarsDrawn || !SameBar(picture->VBar, Sdl.VBar) || !SameBar(picture->HBar, Sdl.HBar)) {
        SdlDrawScrollBars(surface, clientWidth, clientHeight);
        picture->BarsDrawn = true;
        picture->VBar = Sdl.VBar;
        picture->HBar = Sdl.HBar;
        if (!plan.Full) {
            rects->push_back(SDL_Rect{clientWidth, 0, ScrollBarSize, clientHeight + ScrollBarSize});
            rects->push_back(SDL_Rect{0, clientHeight, clientWidth, ScrollBarSize});
        }
    }
    std::swap(picture->Shown, picture->Next);
}

void SdlPaint()
{
    SDL_Surface *surface = SDL_GetWindowSurface(Sdl.Window);
    if (!surface) return;
    int clientWidth = 0, clientHeight = 0;
    SdlClientSize(&clientWidth, &clientHeight);
    bool full = Sdl.FullPaint || surface != Sdl.PaintedSurface;
    if (surface != Sdl.PaintedSurface) Sdl.ServerMoves = SdlServerCanMove();
    Sdl.FullPaint = false;
    Sdl.PaintedSurface = surface;
    std::vector<SDL_Rect> *changed = &Sdl.Changed;
    int moved = 0;
    SdlPaintSurface(&Sdl.Picture, surface, clientWidth, clientHeight, full, !Sdl.ServerMoves, changed, &moved);
    // The screen moves its picture itself; where it cannot, it takes the
    // whole picture, painted afresh when the surface did not move.
    if (moved != 0 && !Sdl.ServerMoves)
        changed->push_back(SDL_Rect{0, 0, clientWidth, clientHeight});
    else if (moved != 0 && !SdlServerMove(clientWidth, clientHeight, moved))
        SdlPaintSurface(&Sdl.Picture, surface, clientWidth, clientHeight, true, false, changed, &moved);
    if (Sdl.Picture.Plan.Full) {
        SDL_UpdateWindowSurface(Sdl.Window);
    } else {
        // Rectangles the surface does not hold are not sent.
        SDL_Rect whole{0, 0, surface->w, surface->h};
        size_t kept = 0;
        for (SDL_Rect &r : *changed) {
            SDL_Rect inside;
            if (SDL_IntersectRect(&r, &whole, &inside)) (*changed)[kept++] = inside;
        }
        if (kept > 0) SDL_UpdateWindowSurfaceRects(Sdl.Window, changed->data(), static_cast<int>(kept));
    }
    SdlCaretHidden = false;
}

void SdlApplyCaretType(int type)
{
    int cw = CellWidth, ch = CellHeight;
    switch (type) {
    case CaretUnderline:
        Sdl.CaretOff = false;
        Sdl.CaretOffsetX = 0;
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
    Sdl.CaretType = type;
    Sdl.NeedPaint = true;
}
