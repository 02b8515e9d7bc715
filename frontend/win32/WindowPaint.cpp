// Painting: double-buffered, the view drawn by runs of equal cells with one
// ExtTextOutW each (the shared run painter) into a bitmap kept from paint to
// paint. Only the rows that changed are drawn again; when new lines moved
// the text the bitmap and the window are scrolled, and only the changed
// band is invalidated. A paint copies what it must show from the bitmap.
#include "Window.h"

struct PaintContext {
    HDC Dc;
    HGDIOBJ Font;  // the font selected into Dc
};

static void PaintFill(void *context, int x, int y, int width, int height, TermColour colour)
{
    HDC dc = static_cast<PaintContext *>(context)->Dc;
    RECT rect = {x, y, x + width, y + height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

static void PaintText(void *context, int x, int y, int width, int height, const uint16_t *chars,
                      int count, TermColour text, TermColour background, int font)
{
    PaintContext *paint = static_cast<PaintContext *>(context);
    HDC dc = paint->Dc;
    RECT rect = {x, y, x + width, y + height};
    // A font is selected only when the run needs another: selecting one is
    // not free (wine reads the X resources for its smoothing every time).
    HGDIOBJ wanted = Fonts[font] ? Fonts[font] : Fonts[FontNormalVariant];
    if (wanted != paint->Font) {
        SelectObject(dc, wanted);
        paint->Font = wanted;
    }
    SetTextColor(dc, text);
    SetBkColor(dc, background);
    ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &rect, reinterpret_cast<LPCWSTR>(chars),
                static_cast<UINT>(count), nullptr);
}

static void PaintLine(void *context, int x0, int y0, int x1, int y1, TermColour colour)
{
    HDC dc = static_cast<PaintContext *>(context)->Dc;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Sets the memory context up for the painter and back.
struct SavedContext {
    HGDIOBJ Font;
    int Mode;
    COLORREF Back, Text;
    UINT Align;
    int Extra;
};

static SavedContext PrepareContext(HDC memory)
{
    const ScreenBufferRecord &S = ScreenBuffer;
    SavedContext saved;
    saved.Font = SelectObject(memory, Fonts[FontNormalVariant]);
    saved.Mode = SetBkMode(memory, OPAQUE);
    saved.Back = SetBkColor(memory, S.ScreenBack);
    saved.Text = SetTextColor(memory, S.ScreenFore);
    saved.Align = SetTextAlign(memory, TA_LEFT);
    saved.Extra = SetTextCharacterExtra(memory, 0);
    return saved;
}

static void RestoreContext(HDC memory, const SavedContext &saved)
{
    SetTextCharacterExtra(memory, saved.Extra);
    SetTextAlign(memory, saved.Align);
    SetTextColor(memory, saved.Text);
    SetBkColor(memory, saved.Back);
    SetBkMode(memory, saved.Mode);
    SelectObject(memory, saved.Font);
}

static void FreeBitmap(WindowPicture *picture)
{
    if (!picture->Memory) return;
    SelectObject(picture->Memory, picture->OldBitmap);
    DeleteObject(picture->Bitmap);
    DeleteDC(picture->Memory);
    picture->Memory = nullptr;
    picture->Bitmap = nullptr;
}

void PictureFree(WindowPicture *picture)
{
    FreeBitmap(picture);
    picture->Shown.Valid = false;
}

bool PictureUpdate(WindowPicture *picture, HDC reference, int width, int height, bool full, RECT *changed,
                   int *shiftPixels)
{
    *changed = RECT{0, 0, 0, 0};
    *shiftPixels = 0;
    if (!picture->Memory || picture->Width != width || picture->Height != height) {
        FreeBitmap(picture);
        picture->Memory = CreateCompatibleDC(reference);
        picture->Bitmap = CreateCompatibleBitmap(reference, width > 0 ? width : 1, height > 0 ? height : 1);
        picture->OldBitmap = SelectObject(picture->Memory, picture->Bitmap);
        picture->Width = width;
        picture->Height = height;
        full = true;
    }
    HDC memory = picture->Memory;
    bool blinkOn = TermBlinkPhaseOn(TermMilliClock());
    TermFrameRecord(&picture->Next, width, height, CellWidth, CellHeight, blinkOn, FontUnusable);
    if (full) picture->Shown.Valid = false;
    TermFramePlan &plan = picture->Plan;
    TermFramePlanUpdate(&picture->Shown, &picture->Next, &plan);
    if (!plan.Full && plan.Shift != 0) {
        // The picture moves with the text: a copy inside the bitmap.
        int pixels = plan.Shift * CellHeight;
        if (pixels > 0) BitBlt(memory, 0, 0, width, height - pixels, memory, 0, pixels, SRCCOPY);
        else BitBlt(memory, 0, -pixels, width, height + pixels, memory, 0, 0, SRCCOPY);
        *shiftPixels = pixels;
    }
    SavedContext saved = PrepareContext(memory);
    PaintContext context = {memory, Fonts[FontNormalVariant]};
    TermPainter painter = {PaintFill, PaintText, PaintLine, &context};
    TermFrameDraw(&picture->Next, &plan, &painter);
    RestoreContext(memory, saved);
    // The band from the first to the last row painted.
    int first = -1, last = -1;
    for (int r = 0; r < picture->Next.Rows; ++r) {
        if (!plan.Full && !plan.RowPaint[r]) continue;
        if (first < 0) first = r;
        last = r;
    }
    if (first >= 0) {
        int top = 0, h = 0, lastTop = 0, lastHeight = 0;
        TermFrameRowBand(&picture->Next, first, &top, &h);
        TermFrameRowBand(&picture->Next, last, &lastTop, &lastHeight);
        if (lastTop + lastHeight > top) *changed = RECT{0, top, width, lastTop + lastHeight};
    }
    if (plan.Full) *changed = RECT{0, 0, width, height};
    std::swap(picture->Shown, picture->Next);
    return plan.Full || plan.Shift != 0 || first >= 0;
}

WindowPicture *ThePicture = nullptr;
bool PictureFullNext = false;

void RefreshWindow(HWND window)
{
    if (!ThePicture) ThePicture = new WindowPicture{};  // for the life of the process
    RECT client;
    GetClientRect(window, &client);
    int width = client.right - client.left, height = client.bottom - client.top;
    // What waits to be shown is shown from the picture as it is now, before
    // the picture changes and moves under it.
    UpdateWindow(window);
    HDC dc = GetDC(window);
    ScreenLockEnter();
    RECT changed;
    int shift = 0;
    bool full = PictureFullNext;
    PictureFullNext = false;
    PictureUpdate(ThePicture, dc, width, height, full, &changed, &shift);
    const ScreenBufferRecord &S = ScreenBuffer;
    RECT cursor = {(S.CursorColumn - S.LeftColumn) * CellWidth, (S.CursorRow - S.TopLine) * CellHeight, 0, 0};
    ScreenLockLeave();
    ReleaseDC(window, dc);
    cursor.right = cursor.left + CellWidth;
    cursor.bottom = cursor.top + CellHeight;
    if (shift != 0) ScrollWindowEx(window, 0, -shift, &client, &client, nullptr, nullptr, SW_INVALIDATE);
    if (changed.bottom > changed.top) InvalidateRect(window, &changed, FALSE);
    // The caret a writer hid comes back with the next paint: a paint of its
    // cell at least.
    if (CaretHidden || CaretHideRequest) InvalidateRect(window, &cursor, FALSE);
}

void PaintWindow(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    int width = client.right - client.left, height = client.bottom - client.top;
    if (!ThePicture || !ThePicture->Memory || ThePicture->Width != width || ThePicture->Height != height) {
        // Nothing painted yet at this size: the whole picture now.
        if (!ThePicture) ThePicture = new WindowPicture{};
        HDC dc = GetDC(window);
        RECT changed;
        int shift = 0;
        PictureUpdate(ThePicture, dc, width, height, true, &changed, &shift);
        ReleaseDC(window, dc);
        InvalidateRect(window, nullptr, FALSE);
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    int w = ps.rcPaint.right - ps.rcPaint.left, h = ps.rcPaint.bottom - ps.rcPaint.top;
    if (w > 0 && h > 0)
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, w, h, ThePicture->Memory, ps.rcPaint.left, ps.rcPaint.top,
               SRCCOPY);
    EndPaint(window, &ps);
}
