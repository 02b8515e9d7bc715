// The test picture on an SDL surface of its own, painted like the window's.
#include "window/Picture.h"

#include "frontend/sdl/Window.h"

#include <algorithm>
#include <cstring>

// The front end paints Surface; Screen is what an X server shows after it
// moved its picture and took the rectangles sent.
struct TestPicture {
    // The front end's picture state, passed to each SdlPaintSurface call so that it carries over
    // from one paint to the next.
    SdlPicture Picture;
    SDL_Surface *Surface;
    SDL_Surface *Screen;
    bool ScreenMoves;
    int ClientWidth, ClientHeight;
    // Rectangles of Surface to copy onto Screen after a paint, in pixels.
    std::vector<SDL_Rect> Changed;
};

bool PictureFontsReady()
{
    // Set only once the fonts are made, so a failed attempt is tried again on the next call.
    static bool ready = false;
    if (ready) return true;
    if (!TTF_WasInit() && TTF_Init() != 0) return false;
    Sdl.FontFace = "Lucida Console";
    Sdl.FontHeight = -12;
    ready = SdlFontsCreate();
    return ready;
}

TestPicture *PictureCreate(int clientWidth, int clientHeight)
{
    TestPicture *p = new TestPicture{};
    p->ClientWidth = clientWidth;
    p->ClientHeight = clientHeight;
    // Room for the scroll bars beside and below the client area, so the painted bars are part of
    // the picture.
    p->Surface = SDL_CreateRGBSurfaceWithFormat(0, clientWidth + ScrollBarSize, clientHeight + ScrollBarSize, 32,
                                                SDL_PIXELFORMAT_RGB888);
    p->Screen = SDL_CreateRGBSurfaceWithFormat(0, p->Surface->w, p->Surface->h, 32, SDL_PIXELFORMAT_RGB888);
    // Whatever was there before the first paint.
    SDL_FillRect(p->Surface, nullptr, SDL_MapRGB(p->Surface->format, 0x12, 0x34, 0x56));
    // A colour unlike Surface's, so any part that no paint sends to Screen shows up in its pixels.
    SDL_FillRect(p->Screen, nullptr, SDL_MapRGB(p->Screen->format, 0x65, 0x43, 0x21));
    return p;
}

void PictureDelete(TestPicture *picture)
{
    SDL_FreeSurface(picture->Surface);
    SDL_FreeSurface(picture->Screen);
    delete picture;
}

void PictureScreenMoves(TestPicture *picture, bool screenMoves) { picture->ScreenMoves = screenMoves; }

// The screen's copy of its client area moved by pixels (up; down when
// negative), as XCopyArea does it.
static void MoveScreen(TestPicture *picture, int pixels)
{
    SDL_Surface *s = picture->Screen;
    // Only client rows and columns move, never the bars: with a client height of 100 and pixels of
    // 14, rows 14 to 99 go to 0 to 85.
    int height = picture->ClientHeight - std::abs(pixels);
    int bytes = picture->ClientWidth * 4;
    uint8_t *base = static_cast<uint8_t *>(s->pixels);
    if (pixels > 0) {
        for (int y = 0; y < height; ++y) std::memmove(base + y * s->pitch, base + (y + pixels) * s->pitch, bytes);
    } else {
        // Bottom up when moving down, so that each overlapping row is read before it is
        // overwritten.
        for (int y = height - 1; y >= 0; --y)
            std::memmove(base + (y - pixels) * s->pitch, base + y * s->pitch, bytes);
    }
}

void PicturePaint(TestPicture *picture, bool whole)
{
    int moved = 0;
    SdlPaintSurface(&picture->Picture, picture->Surface, picture->ClientWidth, picture->ClientHeight, whole,
                    !picture->ScreenMoves, &picture->Changed, &moved);
    // When the screen does not move its copy itself, the whole client area is sent again instead.
    if (moved != 0 && picture->ScreenMoves) MoveScreen(picture, moved);
    else if (moved != 0) picture->Changed.push_back(SDL_Rect{0, 0, picture->ClientWidth, picture->ClientHeight});
    for (SDL_Rect rect : picture->Changed) {
        SDL_Rect to = rect;
        SDL_BlitSurface(picture->Surface, &rect, picture->Screen, &to);
    }
}

int PictureWidth(TestPicture *picture) { return picture->Surface->w; }

std::vector<uint32_t> PicturePixels(TestPicture *picture)
{
    SDL_Surface *s = picture->Screen;
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(s->pixels) + y * s->pitch);
        // Rows are read by pitch, which may exceed the width times four, and the unused top byte
        // is dropped.
        for (int x = 0; x < s->w; ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
    return pixels;
}

void PictureShowCaret()
{
    Sdl.HasFocus = true;
    SdlApplyCaretType(CaretBlock);
}

void PictureUpdateView(int clientWidth, int clientHeight)
{
    // Sdl's own bars are filled in so that the next paint draws them.
    TermViewUpdate(clientWidth, clientHeight, CellWidth, CellHeight, &Sdl.VBar, &Sdl.HBar);
}
