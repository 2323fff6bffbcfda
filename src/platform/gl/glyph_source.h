// Where the shared glyph atlas gets its glyphs from: each backend's font
// system (fontconfig + FreeType on Linux, GDI on Windows, Canvas 2D in the
// browser) implements this, in its glyph_source.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace fonttext {

struct FontSettings {
    int size = 16;        // em height in pixels
    int weight = 400;     // OpenType scale (100..1000); 600 and above is bold
    bool outlined = false;
    bool italic = false;
};

// 8-bit coverage, rows top to bottom; left/top place the bitmap relative to
// the pen position on the baseline (top counts upwards).
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;
    std::int32_t advance = 0;   // 26.6 pixels
    std::vector<std::uint8_t> coverage;
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // Line box metrics in whole pixels.
    virtual int ascender() const = 0;     // from the line box's top to the baseline
    virtual int lineHeight() const = 0;   // from one line box's top to the next
    // The glyph of a character, from the first face of the chain that has it
    // (the first face's missing-glyph box when none has it). False only when
    // nothing can be drawn for it at all.
    virtual bool rasterise(char32_t codePoint, GlyphBitmap& out) = 0;
};

// The backend's font system: the face asked for by name, then the faces that
// stand in for it glyph by glyph. nullptr when no face can be opened at all.
std::unique_ptr<GlyphSource> openGlyphSource(const char* family, const FontSettings& settings);
// At kit shutdown, once every source is gone.
void releaseGlyphSources();

}  // namespace fonttext
