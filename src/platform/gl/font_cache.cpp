/*
 * Turns Shift-JIS text into textured triangles, with a glyph cache and an atlas of coverage bytes
 * behind it. layoutText decodes the text and asks glyphFor for each character; one not seen before
 * is rasterised, widened into an outline if the font has one, and packed into the atlas. The
 * placed glyphs then become quads in the font's own vertex array, which the next layout
 * overwrites. The atlas lives in ordinary memory: its dirty rows and generation record what a
 * texture copy must take over before the triangles are drawn.
 */
#include "platform/gl/font_cache.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/core/shiftjis.h"

namespace fonttext {

namespace {

constexpr int kGap = 1;   // empty texels between entries so filtering never bleeds

// Larger glyphs get a wider atlas, so that a shelf still holds a fair number of them.
int atlasWidthFor(int size) { return size <= 24 ? 512 : size <= 48 ? 1024 : 2048; }

}  // namespace

// Empties the atlas and marks all its rows dirty. Rectangles handed out earlier mean nothing
// afterwards, and the new generation shows it.
void GlyphAtlas::init(int atlasWidth, int atlasHeight, int atlasMaxHeight) {
    width = atlasWidth;
    height = atlasHeight;
    maxHeight = std::max(atlasHeight, atlasMaxHeight);
    coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    shelfX = shelfY = shelfHeight = 0;
    dirtyTop = 0;
    dirtyBottom = height;
    ++generation;
}

// Fills shelves from left to right, each as tall as its tallest entry. In an empty atlas a 10 by
// 12 block goes to (1, 1) and the next one to (12, 1).
bool GlyphAtlas::allocate(int w, int h, int& x, int& y) {
    // A block wider than the atlas fits on no shelf, so a new one would not help.
    if (w + kGap > width) return false;
    if (shelfX + w + kGap > width) {   // next shelf
        shelfY += shelfHeight;
        shelfX = 0;
        shelfHeight = 0;
    }
    // Doubles the height up to maxHeight until the block fits. The width never changes, so the
    // rows stay where they are and texel positions already given out remain valid; texture
    // coordinates scaled by the height do not.
    while (shelfY + h + kGap > height) {
        if (height >= maxHeight) return false;
        const int grown = std::min(height * 2, maxHeight);
        coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(grown), 0);
        height = grown;
        dirtyTop = 0;
        dirtyBottom = height;
        ++generation;
    }
    x = shelfX + kGap;
    y = shelfY + kGap;
    shelfX += w + kGap;
    shelfHeight = std::max(shelfHeight, h + kGap);
    return true;
}

// The block holds w bytes a row with no padding. The rectangle must be one that allocate gave out,
// as no bounds are checked here.
void GlyphAtlas::store(int x, int y, int w, int h, const std::uint8_t* block) {
    for (int row = 0; row < h && w > 0; ++row)
        std::memcpy(coverage.data() + static_cast<std::size_t>(y + row) * width + x,
                    block + static_cast<std::size_t>(row) * w, static_cast<std::size_t>(w));
    if (h <= 0) return;
    // Equal bounds mean that no row is dirty. Otherwise the range grows to hold both: rows 1 to 13
    // and 40 to 50 become 1 to 50.
    if (dirtyTop == dirtyBottom) {
        dirtyTop = y;
        dirtyBottom = y + h;
    } else {
        dirtyTop = std::min(dirtyTop, y);
        dirtyBottom = std::max(dirtyBottom, y + h);
    }
}

std::unique_ptr<Font> createFont(const char* family, const FontSettings& settings) {
    auto font = std::make_unique<Font>();
    font->settings = settings;
    font->settings.size = std::max(1, settings.size);
    font->source = openGlyphSource(family && *family ? family : "sans-serif", font->settings);
    if (!font->source) return nullptr;
    const int w = atlasWidthFor(font->settings.size);
    // Starts at a quarter of the width, 512 by 128 for small sizes, and may grow to 4096 rows.
    font->atlas.init(w, w / 4, 4096);
    font->glyphs.reserve(256);
    // Reserves scratch space for glyphs up to about three times the font size each way, so that
    // rasterising seldom has to allocate. The outline needs one more pixel on every side.
    const std::size_t side = static_cast<std::size_t>(font->settings.size) * 3 + 8;
    font->fillScratch.coverage.reserve(side * side);
    font->outlineScratch.coverage.reserve((side + 2) * (side + 2));
    font->placed.reserve(kMaxTextGlyphs);
    // Given its full size once, because layoutText writes by index and never grows it.
    font->vertices.resize(kMaxTextVertices);
    return font;
}

namespace {

bool storeBitmap(GlyphAtlas& atlas, const GlyphBitmap& bm, AtlasRect& rect) {
    rect.left = bm.left;
    rect.top = bm.top;
    rect.w = bm.width;
    rect.h = bm.height;
    if (bm.width == 0 || bm.height == 0) return true;   // a space: nothing to draw
    if (!atlas.allocate(bm.width, bm.height, rect.x, rect.y)) {
        // A zero size is how the quad loops recognise a glyph with nothing to draw.
        rect.w = rect.h = 0;
        return false;
    }
    atlas.store(rect.x, rect.y, bm.width, bm.height, bm.coverage.data());
    return true;
}

}  // namespace

// Makes the outline by spreading each fill pixel over its 3 by 3 neighbourhood and keeping the
// largest value. A single pixel of 200 becomes a 3 by 3 block of 200.
void dilateCoverage(const GlyphBitmap& fill, GlyphBitmap& outline) {
    outline.advance = fill.advance;
    if (fill.width == 0 || fill.height == 0) {
        outline.width = outline.height = 0;
        outline.left = fill.left;
        outline.top = fill.top;
        outline.coverage.clear();
        return;
    }
    outline.width = fill.width + 2;
    outline.height = fill.height + 2;
    // One pixel further left and one higher; top counts upwards from the baseline, so higher means
    // plus one.
    outline.left = fill.left - 1;
    outline.top = fill.top + 1;
    outline.coverage.assign(static_cast<std::size_t>(outline.width) *
                                static_cast<std::size_t>(outline.height), 0);
    // Output pixel (x, y) sits over fill pixel (x - 1, y - 1).
    for (int y = 0; y < fill.height; ++y) {
        for (int x = 0; x < fill.width; ++x) {
            const std::uint8_t c = fill.coverage[static_cast<std::size_t>(y * fill.width + x)];
            if (c == 0) continue;
            // The neighbourhood of fill pixel (x, y) starts at output (x, y) and ends at (x + 2, y
            // + 2), which the two extra rows and columns always hold.
            for (int dy = 0; dy < 3; ++dy) {
                std::uint8_t* row = outline.coverage.data() +
                                    static_cast<std::size_t>((y + dy) * outline.width + x);
                for (int dx = 0; dx < 3; ++dx) row[dx] = std::max(row[dx], c);
            }
        }
    }
}

// Returns the cached glyph, making it on first use. layoutText keeps these pointers in
// asciiGlyphs, so entries must neither move nor be erased while the font is in use.
const CachedGlyph* glyphFor(Font& font, char32_t codePoint) {
    auto found = font.glyphs.find(codePoint);
    if (found != font.glyphs.end()) return &found->second;

    CachedGlyph glyph;
    ++font.rasterisations;
    // A glyph that cannot be rasterised or stored is cached as blank with its
    // advance, so it is not tried again every frame.
    if (font.source->rasterise(codePoint, font.fillScratch)) {
        glyph.advance = font.fillScratch.advance;
        storeBitmap(font.atlas, font.fillScratch, glyph.fill);
        if (font.settings.outlined) {
            dilateCoverage(font.fillScratch, font.outlineScratch);
            storeBitmap(font.atlas, font.outlineScratch, glyph.outline);
        }
    }
    return &font.glyphs.emplace(codePoint, glyph).first->second;
}

namespace {

void writeQuad(glkit::Vertex2D* v, const AtlasRect& r, int penX, int baseline, float invW,
               float invH, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // left runs right from the pen and top runs up from the baseline, while screen y runs down.
    // With pen 100, baseline 50, left 2, top 12 and a size of 8 by 12, the quad covers x 102 to
    // 110 and y 38 to 50.
    const float x0 = static_cast<float>(penX + r.left);
    const float y0 = static_cast<float>(baseline - r.top);
    const float x1 = x0 + static_cast<float>(r.w);
    const float y1 = y0 + static_cast<float>(r.h);
    const float u0 = static_cast<float>(r.x) * invW;
    const float v0 = static_cast<float>(r.y) * invH;
    const float u1 = static_cast<float>(r.x + r.w) * invW;
    const float v1 = static_cast<float>(r.y + r.h) * invH;
    const glkit::Vertex2D tl{x0, y0, u0, v0, red, green, blue, 255};
    const glkit::Vertex2D tr{x1, y0, u1, v0, red, green, blue, 255};
    const glkit::Vertex2D br{x1, y1, u1, v1, red, green, blue, 255};
    const glkit::Vertex2D bl{x0, y1, u0, v1, red, green, blue, 255};
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = tl;
    v[4] = br;
    v[5] = bl;
}

std::size_t textSlot(const char* text, std::size_t length) {
    std::uint32_t h = 2166136261u;   // FNV-1a
    for (std::size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
    // Folds the high bits into the low ones before taking the remainder. Different texts may share
    // a slot, so the caller compares the bytes as well.
    return (h ^ (h >> 16)) % std::tuple_size_v<decltype(Font::boxes)>;
}

// Whether a text whose quads cover `box` reaches the area when laid out at (x, y).
bool meets(const Font::TextBox& box, int x, int y, const Area& area) {
    // The comparisons are strict: a box that just touches the area's edge has no pixel inside it.
    return box.covers && box.right + x > area.left && box.bottom + y > area.top && box.left + x < area.right &&
           box.top + y < area.bottom;
}

}  // namespace

// Returns the number of vertices written to font.vertices, or 0 when there is nothing to draw. If
// an area is given, text wholly outside it is dropped.
int layoutText(Font& font, const char* shiftJis, std::size_t length, int x, int y, Colour colour,
               const Area* within) {
    font.placed.clear();
    // A line holds at most kMaxTextGlyphs glyphs, so text starting this far
    // out never reaches the picture, and the pen cannot overflow from here.
    constexpr int kFarOff = 1 << 22;
    if (x < -kFarOff || x > kFarOff || y < -kFarOff || y > kFarOff) return 0;
    const bool boxed = length > 0 && length <= Font::kBoxTextBytes;
    Font::TextBox* box = boxed ? &font.boxes[textSlot(shiftJis, length)] : nullptr;
    // A short text seen before is rejected by its remembered box, without decoding it or touching
    // a glyph.
    if (box && within && box->length == length && std::memcmp(box->text, shiftJis, length) == 0 &&
        !meets(*box, x, y, *within))
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(shiftJis);
    std::int32_t pen = 0;   // 26.6, so fractional advances add up
    int baseline = y + font.source->ascender();
    // What the quads cover: the outline, where there is one, holds the fill.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    std::size_t i = 0;
    while (i < length && bytes[i] != 0 && font.placed.size() < kMaxTextGlyphs) {
        std::size_t used = 1;
        const char32_t c = decodeShiftJis(bytes + i, length - i, &used);
        // Moves on by at least one byte, so the loop ends even if the decoder reports none used.
        i += used == 0 ? 1 : used;
        if (c == U'\n') {
            pen = 0;
            baseline += font.source->lineHeight();
            continue;
        }
        if (c < 0x20 || c == 0x7F) continue;
        const CachedGlyph* g = nullptr;
        // Low code points go through a table of pointers, which saves the map lookup after the
        // first use.
        if (c < font.asciiGlyphs.size()) {
            g = font.asciiGlyphs[c];
            if (!g) g = font.asciiGlyphs[c] = glyphFor(font, c);
        } else {
            g = glyphFor(font, c);
        }
        // Adding 32, half a pixel in 26.6, rounds to the nearest pixel: 95 gives 1 and 96 gives 2.
        // The pen itself keeps its fraction.
        const int penX = x + ((pen + 32) >> 6);
        font.placed.push_back(Font::Placed{g, penX, baseline});
        pen += g->advance;
        const AtlasRect& r = g->outline.w > 0 ? g->outline : g->fill;
        if (r.w > 0) {
            left = std::min(left, penX + r.left);
            right = std::max(right, penX + r.left + r.w);
            top = std::min(top, baseline - r.top);
            bottom = std::max(bottom, baseline - r.top + r.h);
        }
    }
    // The box is stored relative to (x, y), so it serves the same text at any later position. A
    // text sharing the slot simply replaces it. The length is kept in one byte, so kBoxTextBytes
    // must not pass 255.
    if (box) {
        box->length = static_cast<std::uint8_t>(length);
        std::memcpy(box->text, shiftJis, length);
        box->covers = right > left;
        if (box->covers) {
            box->left = left - x;
            box->right = right - x;
            box->top = top - y;
            box->bottom = bottom - y;
        }
    }
    // With no visible glyph, right is still INT_MIN, so this test drops the text too.
    if (within && (right <= within->left || bottom <= within->top || left >= within->right ||
                   top >= within->bottom))
        return 0;

    // Taken after the loop above, because a new glyph may have made the atlas taller and an
    // earlier height would give wrong texture coordinates.
    const float invW = 1.0f / static_cast<float>(font.atlas.width);
    const float invH = 1.0f / static_cast<float>(font.atlas.height);
    glkit::Vertex2D* out = font.vertices.data();
    int count = 0;
    // All outlines go before all fills, so that one letter's black edge never covers its
    // neighbour's colour.
    if (font.settings.outlined) {
        for (const Font::Placed& p : font.placed) {
            if (p.glyph->outline.w == 0) continue;
            writeQuad(out + count, p.glyph->outline, p.penX, p.baseline, invW, invH, 0, 0, 0);
            count += 6;
        }
    }
    const auto red = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    const auto green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    const auto blue = static_cast<std::uint8_t>(colour & 0xFF);
    for (const Font::Placed& p : font.placed) {
        if (p.glyph->fill.w == 0) continue;
        writeQuad(out + count, p.glyph->fill, p.penX, p.baseline, invW, invH, red, green, blue);
        count += 6;
    }
    return count;
}

}  // namespace fonttext
