// The controller's own display, 320 x 240 pixels of 16-bit colour (the
// screenshot colour layout: red bits 0-4, green 5-10, blue 11-15), drawn from
// the weighing of the moment, and the 5 x 7 font it is lettered with.
#pragma once
#include <cstdint>

constexpr int DisplayWidth = 320;
constexpr int DisplayHeight = 240;

// The seven rows of a character, five bits each (bit 4 is the left column).
// Lower-case letters other than k and g use their capitals; a character
// outside the font is blank.
const uint8_t *GlyphRows(char ch);

struct Canvas {
    uint16_t *pixels;  // width x height, row by row from the top
    int width;
    int height;
};

void FillRect(Canvas *canvas, int x, int y, int w, int h, uint16_t colour);
void FrameRect(Canvas *canvas, int x, int y, int w, int h, uint16_t colour);
// Letters `scale` pixels to a font dot, 6 x scale apart; clipped to the canvas.
void DrawText(Canvas *canvas, int x, int y, const char *text, int scale, uint16_t colour);
int TextWidth(const char *text, int scale);

// The display as it stands: title bar, the net weight in large digits,
// gross and tare, stable or motion, a bar of the load against capacity and
// the four soft keys.
void DrawDisplay(Canvas *canvas);
