// Glyph cache and text layout for one font handle: every glyph is rasterised
// once by the backend's glyph source (fill and, for outlined fonts, its
// one-pixel outline) into an atlas of coverage (drawn as white with that alpha); laying out a
// string afterwards only looks glyphs up and writes quads. Pure CPU code; the
// GL side uploads the atlas.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gl/glyph_source.h"
#include "platform/gl/vertex2d.h"
#include "platform/kit.h"

namespace fonttext {

// Shelf packer over a CPU copy of the texture. Entries keep their pixel
// position when the atlas grows (it only grows downwards).
struct GlyphAtlas {
    int width = 0, height = 0;
    int maxHeight = 0;
    std::vector<std::uint8_t> coverage;   // a byte a texel, row by row
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    // Rows changed since the last upload, [dirtyTop, dirtyBottom); empty when equal.
    int dirtyTop = 0, dirtyBottom = 0;
    int generation = 0;   // bumped whenever the size (and so the texture) changes

    void init(int atlasWidth, int atlasHeight, int atlasMaxHeight);
    // Reserves a w x h rectangle with a one-texel gap; false when even the
    // largest atlas is full.
    bool allocate(int w, int h, int& x, int& y);
    // Copies a w x h block of coverage into the atlas.
    void store(int x, int y, int w, int h, const std::uint8_t* block);
    void clearDirty() { dirtyTop = dirtyBottom = 0; }
};

struct AtlasRect {
    int x = 0, y = 0, w = 0, h = 0;   // in the atlas
    int left = 0, top = 0;            // placement relative to the pen on the baseline
};

struct CachedGlyph {
    AtlasRect fill;
    AtlasRect outline;    // empty unless the font is outlined
    std::int32_t advance = 0;   // 26.6 pixels
};

constexpr int kMaxTextBytes = 1024;                 // formatted text buffer
constexpr int kMaxTextGlyphs = kMaxTextBytes;       // a byte gives at most one glyph
constexpr int kMaxTextVertices = kMaxTextGlyphs * 2 * 6;   // outline + fill quads

struct Font {
    FontSettings settings;
    std::unique_ptr<GlyphSource> source;
    GlyphAtlas atlas;
    std::unordered_map<char32_t, CachedGlyph> glyphs;
    // The same entries for the one-byte characters (digits, latin), looked up
    // without hashing; elements of the map keep their address.
    std::array<const CachedGlyph*, 128> asciiGlyphs{};
    long rasterisations = 0;   // glyph bitmaps made so far (fill and outline count once)

    // Scratch, sized once so drawing text does not allocate.
    GlyphBitmap fillScratch, outlineScratch;
    struct Placed {
        const CachedGlyph* glyph;
        int penX, baseline;
    };
    std::vector<Placed> placed;
    std::vector<glkit::Vertex2D> vertices;

    // What short texts laid out before cover, with the line box at (0, 0):
    // text drawn again off the picture (the ruler's labels, mostly) is then
    // turned away before its layout. One entry per hash slot.
    static constexpr std::size_t kBoxTextBytes = 23;
    struct TextBox {
        std::uint8_t length = 0;   // 0: the slot holds nothing
        char text[kBoxTextBytes];
        bool covers = false;   // false: no quad at all
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    std::array<TextBox, 256> boxes{};
};

// A rectangle of the picture in pixels, right and bottom excluded.
struct Area {
    int left, top, right, bottom;
};

// nullptr when no face can be opened at all.
std::unique_ptr<Font> createFont(const char* family, const FontSettings& settings);

// The glyph for a character, rasterised into the atlas on first use; never
// nullptr: one that cannot be rasterised or stored stays blank with its
// advance, so a text's box laid out once holds for every later layout.
const CachedGlyph* glyphFor(Font& font, char32_t codePoint);

// One-pixel outline: each pixel takes the strongest coverage of its 3 x 3
// neighbourhood, so the result is one pixel larger on every side (left - 1, top + 1).
void dilateCoverage(const GlyphBitmap& fill, GlyphBitmap& outline);

// Lays out Shift-JIS text with the line box's top-left corner at (x, y): all
// outline quads first (black), then the fill quads in the colour. Returns the
// vertex count written to font.vertices (6 per quad). '\n' starts a new line;
// other control characters are skipped. Text placed so far off the picture
// that it cannot reach it lays out nothing, and so does text none of whose
// quads reach `within` when that is given (the glyphs are still made).
int layoutText(Font& font, const char* shiftJis, std::size_t length, int x, int y, Colour colour,
               const Area* within = nullptr);

}  // namespace fonttext
