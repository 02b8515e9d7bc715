// The test picture on an SDL surface of its own, painted like the window's.
#include "window/Picture.h"

#include "frontend/sdl/Window.h"

struct TestPicture {
    SdlPicture Picture;
    SDL_Surface *Surface;
    int ClientWidth, ClientHeight;
    std::vector<SDL_Rect> Changed;
};

bool PictureFontsReady()
{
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
    p->Surface = SDL_CreateRGBSurfaceWithFormat(0, clientWidth + ScrollBarSize, clientHeight + ScrollBarSize, 32,
                                                SDL_PIXELFORMAT_RGB888);
    // Whatever was there before the first paint.
    SDL_FillRect(p->Surface, nullptr, SDL_MapRGB(p->Surface->format, 0x12, 0x34, 0x56));
    return p;
}

void PictureDelete(TestPicture *picture)
{
    SDL_FreeSurface(picture->Surface);
    delete picture;
}

void PicturePaint(TestPicture *picture, bool whole)
{
    int moved = 0;
    SdlPaintSurface(&picture->Picture, picture->Surface, picture->ClientWidth, picture->ClientHeight, whole,
                    &picture->Changed, &moved);
}

int PictureWidth(TestPicture *picture) { return picture->Surface->w; }

std::vector<uint32_t> PicturePixels(TestPicture *picture)
{
    SDL_Surface *s = picture->Surface;
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(s->pixels) + y * s->pitch);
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
    TermViewUpdate(clientWidth, clientHeight, CellWidth, CellHeight, &Sdl.VBar, &Sdl.HBar);
}
