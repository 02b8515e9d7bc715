// The controller's display, drawn from the weighing of the moment.
#include "SimDisplay.h"

#include <cstdio>
#include <cstring>

#include "SimScale.h"
#include "libGeneric/Colour16.h"

// FillRect clips to the canvas. A negative x or y starts at 0, and the loops stop at the canvas
// edge, so a rectangle partly or wholly off the canvas writes only its visible pixels. A w or h of
// zero or less draws nothing.
void FillRect(Canvas *canvas, int x, int y, int w, int h, uint16_t colour)
{
    for (int row = y < 0 ? 0 : y; row < y + h && row < canvas->height; ++row)
        for (int col = x < 0 ? 0 : x; col < x + w && col < canvas->width; ++col)
            canvas->pixels[row * canvas->width + col] = colour;
}

// The border is one pixel wide, made of four FillRect strips (top, bottom, left, right), so the
// corners are written twice with the same colour.
void FrameRect(Canvas *canvas, int x, int y, int w, int h, uint16_t colour)
{
    FillRect(canvas, x, y, w, 1, colour);
    FillRect(canvas, x, y + h - 1, w, 1, colour);
    FillRect(canvas, x, y, 1, h, colour);
    FillRect(canvas, x + w - 1, y, 1, h, colour);
}

// Each character takes 6 font dots (5 glyph columns and a gap), and the last gap is not counted.
// For example, "FILL 042" at scale 2 is 8*6*2-2 = 94 pixels, and an empty text gives -scale.
int TextWidth(const char *text, int scale) { return static_cast<int>(strlen(text)) * 6 * scale - scale; }

void DrawText(Canvas *canvas, int x, int y, const char *text, int scale, uint16_t colour)
{
    // Each character moves x on by 6*scale. Each set bit of a glyph row becomes a scale-by-scale
    // square, and column c tests 0x10 >> c, so c=0 is bit 4 (the left column) and c=4 is bit 0.
    for (; *text; ++text, x += 6 * scale) {
        const uint8_t *rows = GlyphRows(*text);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (rows[r] & (0x10 >> c)) FillRect(canvas, x + c * scale, y + r * scale, scale, scale, colour);
    }
}

// Keys are 76 x 24 at y 212. With x at 2, 82, 162 and 242 they cover 2-77, 82-157, 162-237 and
// 242-317, leaving 4-pixel gaps between them. The label is centred at scale 2.
static void SoftKey(Canvas *canvas, int x, const char *label, uint16_t face, uint16_t ink)
{
    FillRect(canvas, x, 212, 76, 24, face);
    FrameRect(canvas, x, 212, 76, 24, ink);
    DrawText(canvas, x + (76 - TextWidth(label, 2)) / 2, 217, label, 2, ink);
}

// Everything is repainted from the background up on every call, from the scale's state at that
// moment. The fixed coordinates assume the 320 x 240 display.
void DrawDisplay(Canvas *canvas)
{
    const uint16_t background = RGBToColour16(12, 20, 36);
    const uint16_t titleBar = RGBToColour16(30, 80, 170);
    const uint16_t white = RGBToColour16(255, 255, 255);
    const uint16_t green = RGBToColour16(40, 230, 90);
    const uint16_t amber = RGBToColour16(255, 190, 40);
    const uint16_t red = RGBToColour16(230, 50, 40);
    const uint16_t grey = RGBToColour16(120, 130, 150);
    const uint16_t keyFace = RGBToColour16(40, 48, 64);

    FillRect(canvas, 0, 0, canvas->width, canvas->height, background);

    // Title bar: the model and the filling count.
    FillRect(canvas, 0, 0, canvas->width, 24, titleBar);
    DrawText(canvas, 6, 5, "PONDRA W-200", 2, white);
    char fills[24];
    // Taking the count modulo 1000 keeps it at three digits, so 1042 fillings show as "FILL 042".
    snprintf(fills, sizeof fills, "FILL %03u", static_cast<unsigned>(Scale.fills % 1000));
    DrawText(canvas, canvas->width - 6 - TextWidth(fills, 2), 5, fills, 2, white);

    // The net weight in large digits, right-aligned before its unit.
    DrawText(canvas, 8, 34, "NET", 2, amber);
    std::string net = FormatKg(ScaleNet());
    int netWidth = TextWidth(net.c_str(), 6);
    // The number always ends at x 262, 10 pixels before "kg". At scale 6 each character is 36
    // pixels, so a six-character value is 6*36-6 = 210 pixels wide and starts at x 52.
    DrawText(canvas, 262 - netWidth, 54, net.c_str(), 6, green);
    DrawText(canvas, 272, 80, "kg", 3, green);

    // Gross and tare, and the stable or motion lamp.
    std::string gross = "GROSS " + FormatKg(ScaleGross()) + " kg";
    std::string tare = "TARE  " + FormatKg(Scale.tare) + " kg";
    DrawText(canvas, 8, 120, gross.c_str(), 2, white);
    DrawText(canvas, 8, 142, tare.c_str(), 2, grey);
    uint16_t lamp = Scale.stable ? green : red;
    const char *state = Scale.stable ? "STABLE" : "MOTION";
    // Two frames, the second inset by one pixel, give the lamp a two-pixel border in the same
    // colour as its word.
    FrameRect(canvas, 224, 118, 88, 40, lamp);
    FrameRect(canvas, 225, 119, 86, 38, lamp);
    DrawText(canvas, 224 + (88 - TextWidth(state, 2)) / 2, 124, state, 2, lamp);
    // Outside filling and emptying the word is empty. TextWidth then returns -1, so the centring
    // still works and nothing is drawn.
    const char *phase = Scale.phase == ScaleFilling ? "FILLING" : Scale.phase == ScaleEmptying ? "EMPTYING" : "";
    DrawText(canvas, 224 + (88 - TextWidth(phase, 1)) / 2, 145, phase, 1, amber);

    // The load against capacity, with a tick every tenth.
    FrameRect(canvas, 8, 168, 304, 20, grey);
    int32_t load = ScaleGross();
    // Gross is clamped to 0..capacity so the bar stays inside the 300-pixel interior. Capacity
    // must not be zero, since it divides.
    if (load < 0) load = 0;
    if (load > Scale.capacity) load = Scale.capacity;
    // The product is taken in 64 bits so that load*300 cannot overflow; a load at half capacity
    // gives 150 pixels.
    int fill = static_cast<int>(static_cast<int64_t>(load) * 300 / Scale.capacity);
    // The bar turns red only above nine tenths of capacity.
    FillRect(canvas, 10, 170, fill, 16, load > Scale.capacity * 9 / 10 ? red : amber);
    // Nine ticks at 30-pixel steps (x 40 to 280) mark each tenth under the bar.
    for (int tick = 1; tick < 10; ++tick) FillRect(canvas, 10 + tick * 30, 188, 1, 4, grey);
    DrawText(canvas, 8, 196, "0", 1, grey);
    DrawText(canvas, 312 - TextWidth("60 kg", 1), 196, "60 kg", 1, grey);

    SoftKey(canvas, 2, "ZERO", keyFace, white);
    SoftKey(canvas, 82, "TARE", keyFace, white);
    SoftKey(canvas, 162, "MENU", keyFace, white);
    SoftKey(canvas, 242, "PRINT", keyFace, white);
}
