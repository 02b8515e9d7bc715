// The test picture in a bitmap of its own, painted like the window's.
#include "window/Picture.h"

#include "frontend/win32/Window.h"

struct TestPicture {
    WindowPicture Picture;
    HDC Screen;
    int ClientWidth, ClientHeight;
};

bool PictureFontsReady()
{
    static bool ready = false;
    if (ready) return true;
    CreateFonts();
    if (!Fonts[FontNormalVariant]) return false;
    MeasureCell(nullptr);
    ready = CellWidth > 0 && CellHeight > 0;
    return ready;
}

TestPicture *PictureCreate(int clientWidth, int clientHeight)
{
    TestPicture *p = new TestPicture{};
    p->ClientWidth = clientWidth;
    p->ClientHeight = clientHeight;
    p->Screen = GetDC(nullptr);
    // Whatever was there before the first paint.
    RECT changed;
    int shift = 0;
    ScreenLockEnter();
    PictureUpdate(&p->Picture, p->Screen, clientWidth, clientHeight, true, &changed, &shift);
    ScreenLockLeave();
    RECT all = {0, 0, clientWidth, clientHeight};
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    FillRect(p->Picture.Memory, &all, brush);
    DeleteObject(brush);
    p->Picture.Shown.Valid = false;
    return p;
}

void PictureDelete(TestPicture *picture)
{
    PictureFree(&picture->Picture);
    ReleaseDC(nullptr, picture->Screen);
    delete picture;
}

// The window's screen copy is moved with its bitmap (ScrollWindowEx and the
// paint that follows), so there is one way only.
void PictureScreenMoves(TestPicture *, bool) {}

void PicturePaint(TestPicture *picture, bool whole)
{
    RECT changed;
    int shift = 0;
    ScreenLockEnter();
    PictureUpdate(&picture->Picture, picture->Screen, picture->ClientWidth, picture->ClientHeight, whole, &changed,
                  &shift);
    ScreenLockLeave();
}

int PictureWidth(TestPicture *picture) { return picture->ClientWidth; }

std::vector<uint32_t> PicturePixels(TestPicture *picture)
{
    int w = picture->ClientWidth, h = picture->ClientHeight;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The bitmap cannot be read while it is selected into the context.
    HDC memory = picture->Picture.Memory;
    SelectObject(memory, picture->Picture.OldBitmap);
    GetDIBits(picture->Screen, picture->Picture.Bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    SelectObject(memory, picture->Picture.Bitmap);
    for (uint32_t &p : pixels) p &= 0xFFFFFF;
    return pixels;
}

void PictureShowCaret() {}  // the system draws the caret

void PictureUpdateView(int clientWidth, int clientHeight)
{
    TermViewUpdate(clientWidth, clientHeight, CellWidth, CellHeight, nullptr, nullptr);
}
