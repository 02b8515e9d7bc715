// Text drawn cell by cell from a cache of glyph coverage: each character of
// each font variant is rendered once (an 8-bit coverage map of one cell) and
// then blended into the window surface in the run's two colours. Rendering
// every run through SDL_ttf made a window of coloured text take several times
// longer to paint than the screen takes to change. Window thread only.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Window.h"

namespace {

// Coverage of one cell, CellWidth x CellHeight bytes (0 background, 255
// text); empty when the glyph leaves the cell blank.
typedef std::vector<uint8_t> Coverage;

// Made once and never destroyed: the window may still paint while the
// program thread runs the process's exit.
std::unordered_map<uint32_t, Coverage> &Cache()
{
    static auto *const cache = new std::unordered_map<uint32_t, Coverage>;
    return *cache;
}

int CachedWidth = 0, CachedHeight = 0;

const Coverage &GlyphCoverage(TTF_Font *ttf, int font, uint16_t ch, int cellWidth, int cellHeight)
{
    if (cellWidth != CachedWidth || cellHeight != CachedHeight) SdlGlyphCacheClear();
    CachedWidth = cellWidth;
    CachedHeight = cellHeight;
    uint32_t key = static_cast<uint32_t>(font) << 16 | ch;
    auto found = Cache().find(key);
    if (found != Cache().end()) return found->second;
    Coverage &cover = Cache()[key];
    SDL_Surface *glyph = TTF_RenderGlyph_Shaded(ttf, ch, SDL_Color{255, 255, 255, 255}, SDL_Color{0, 0, 0, 255});
    if (!glyph) return cover;
    if (glyph->format->BitsPerPixel == 8 && glyph->format->palette) {
        const SDL_Color *palette = glyph->format->palette->colors;
        int ncolors = glyph->format->palette->ncolors;
        int w = std::min(glyph->w, cellWidth), h = std::min(glyph->h, cellHeight);
        bool any = false;
        Coverage map(static_cast<size_t>(cellWidth) * static_cast<size_t>(cellHeight), 0);
        if (SDL_MUSTLOCK(glyph)) SDL_LockSurface(glyph);
        for (int row = 0; row < h; ++row) {
            const uint8_t *pixels = static_cast<const uint8_t *>(glyph->pixels) + row * glyph->pitch;
            for (int col = 0; col < w; ++col) {
                uint8_t level = pixels[col] < ncolors ? palette[pixels[col]].r : 0;
                map[static_cast<size_t>(row * cellWidth + col)] = level;
                any = any || level != 0;
            }
        }
        if (SDL_MUSTLOCK(glyph)) SDL_UnlockSurface(glyph);
        if (any) cover.swap(map);
    }
    SDL_FreeSurface(glyph);
    return cover;
}

// The pixel of the text colour blended over the background by level.
inline Uint32 Blend(const SDL_PixelFormat *f, TermColour text, TermColour back, unsigned level)
{
    unsigned inverse = 255 - level;
    unsigned r = ((text & 0xFF) * level + (back & 0xFF) * inverse) / 255;
    unsigned g = (((text >> 8) & 0xFF) * level + ((back >> 8) & 0xFF) * inverse) / 255;
    unsigned b = (((text >> 16) & 0xFF) * level + ((back >> 16) & 0xFF) * inverse) / 255;
    return (r << f->Rshift) | (g << f->Gshift) | (b << f->Bshift) | f->Amask;
}

// The 256 pixels between background and text colour, for the few colour
// pairs a screen uses (a small table of the pairs seen last).
struct Shades {
    TermColour Text, Back;
    bool Valid;
    Uint32 Pixel[256];
};

const Uint32 *ShadesFor(const SDL_PixelFormat *format, TermColour text, TermColour back)
{
    constexpr int Slots = 16;
    static auto *const table = new Shades[Slots]();
    static const SDL_PixelFormat *tableFormat = nullptr;
    if (tableFormat != format) {
        for (int i = 0; i < Slots; ++i) table[i].Valid = false;
        tableFormat = format;
    }
    Shades &slot = table[(text * 31u + back * 17u + (text >> 11) + (back >> 7)) % Slots];
    if (!slot.Valid || slot.Text != text || slot.Back != back) {
        for (unsigned level = 0; level < 256; ++level) slot.Pixel[level] = Blend(format, text, back, level);
        slot.Text = text;
        slot.Back = back;
        slot.Valid = true;
    }
    return slot.Pixel;
}

}  // namespace

void SdlGlyphCacheClear() { Cache().clear(); }

bool SdlDrawGlyphs(SDL_Surface *surface, TTF_Font *ttf, int font, int x, int y, int cellWidth, int cellHeight,
                   const uint16_t *chars, int count, TermColour text, TermColour background)
{
    const SDL_PixelFormat *format = surface->format;
    if (format->BytesPerPixel != 4 || cellWidth <= 0 || cellHeight <= 0) return false;
    const SDL_Rect &clip = surface->clip_rect;
    const Uint32 *shade = ShadesFor(format, text, background);
    int row0 = std::max(0, clip.y - y), row1 = std::min(cellHeight, clip.y + clip.h - y);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // Every pixel of the run is written once: background and glyph together.
    for (int i = 0; i < count; ++i) {
        uint16_t ch = chars[i];
        if (ch < 0x20 || (ch >= 0xD800 && ch <= 0xDFFF)) ch = ch < 0x20 ? ' ' : 0xFFFD;
        const Coverage &cover = GlyphCoverage(ttf, font, ch, cellWidth, cellHeight);
        int left = x + i * cellWidth;
        int col0 = std::max(0, clip.x - left), col1 = std::min(cellWidth, clip.x + clip.w - left);
        for (int row = row0; row < row1; ++row) {
            Uint32 *out = reinterpret_cast<Uint32 *>(static_cast<uint8_t *>(surface->pixels) +
                                                     (y + row) * surface->pitch) + left;
            if (cover.empty()) {
                for (int col = col0; col < col1; ++col) out[col] = shade[0];
            } else {
                const uint8_t *levels = &cover[static_cast<size_t>(row * cellWidth)];
                for (int col = col0; col < col1; ++col) out[col] = shade[levels[col]];
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}
