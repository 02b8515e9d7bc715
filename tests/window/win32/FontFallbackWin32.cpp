// The window's fonts where their face is missing (a stock wine prefix has
// no Lucida Console): the font mapper must fall back to a fixed-pitch font,
// whose every character fits the cell that a space gives. A proportional
// fallback shows only the start of each wide character, cut at its cell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/win32/Window.h"

namespace {

// The window's fonts made for another face, and made again as they were.
class MissingFace : public ::testing::Test {
protected:
    char saved[sizeof FontFace] = {};

    void SetUp() override
    {
        std::memcpy(saved, FontFace, sizeof saved);
        std::strcpy(FontFace, "Tavrel Face Nobody Has");
        DeleteFonts();
        CreateFonts();
        MeasureCell(nullptr);
    }

    void TearDown() override
    {
        DeleteFonts();
        std::memcpy(FontFace, saved, sizeof saved);
        CreateFonts();
        MeasureCell(nullptr);
    }
};

// The pixels of one character drawn in white on black at (x, y) of a
// bitmap, clipped to the cell there or not clipped at all.
std::vector<uint32_t> Drawn(HFONT font, char ch, bool clipped)
{
    const int width = CellWidth * 4, height = CellHeight * 2;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    RECT cell = {CellWidth, CellHeight / 2, 2 * CellWidth, CellHeight / 2 + CellHeight};
    ExtTextOutA(dc, cell.left, cell.top, clipped ? ETO_CLIPPED : 0, clipped ? &cell : nullptr, &ch, 1, nullptr);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    for (uint32_t &p : pixels) p &= 0xFFFFFF;
    return pixels;
}

TEST_F(MissingFace, TheFallbackIsFixedPitchAndEveryCharacterFitsItsCell)
{
    ASSERT_NE(Fonts[FontNormalVariant], nullptr);
    ASSERT_GT(CellWidth, 1);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, Fonts[FontNormalVariant]);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(screen, &metrics);
    char face[LF_FACESIZE] = {};
    GetTextFaceA(screen, sizeof face, face);
    // (TMPF_FIXED_PITCH set means a variable pitch.)
    EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the fallback " << face << " is proportional";
    const std::string wide = "WM@#mw";
    const std::string narrow = "il.|'!";
    for (char ch : wide + narrow) {
        SIZE size = {};
        GetTextExtentPoint32A(screen, &ch, 1, &size);
        EXPECT_EQ(size.cx, CellWidth) << "'" << ch << "' in " << face;
    }
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);

    // Drawn into its cell as the window draws it, a wide character is
    // whole: the cell's clip cuts off nothing but the edge of its smoothing
    // (a monospaced glyph may reach a pixel past its cell; a proportional
    // one cut at a space's width loses half and more).
    for (char ch : wide) {
        std::vector<uint32_t> clipped = Drawn(Fonts[FontNormalVariant], ch, true);
        std::vector<uint32_t> whole = Drawn(Fonts[FontNormalVariant], ch, false);
        size_t ink = 0, cut = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            ink += whole[i] != 0;
            cut += clipped[i] != whole[i];
        }
        EXPECT_GT(ink, 0u) << "'" << ch << "' drew nothing in " << face;
        EXPECT_LE(cut * 10, ink) << "'" << ch << "' is cut at its cell in " << face << ": " << cut << " of "
                                 << ink << " pixels of ink lost";
    }
}

}  // namespace
