// Glyphs from the browser's own fonts through Canvas 2D: each character is
// drawn white on a clear canvas and its alpha read back as coverage. The face
// asked for comes first; the browser falls back glyph by glyph along the
// list, so Japanese text never shows as boxes. "Meiryo UI" asks for a
// proportional Japanese face on every system. The shared atlas adds the
// outline.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gl/glyph_source.h"

namespace fonttext {

namespace {

// Windows, macOS, then the faces Linux and Android have.
constexpr const char* kJapaneseFaces =
    "\"Meiryo UI\", \"Hiragino Sans\", \"Yu Gothic UI\", \"Noto Sans JP\", \"Noto Sans CJK JP\", "
    "IPAPGothic, sans-serif";

std::string fontList(const char* family) {
    if (family == nullptr || *family == '\0' || std::strcmp(family, "Meiryo UI") == 0)
        return kJapaneseFaces;
    std::string quoted = "\"";
    for (const char* c = family; *c != '\0'; ++c)
        if (*c != '"' && *c != '\\') quoted += *c;
    return quoted + "\", " + kJapaneseFaces;
}

// A canvas per font: its CSS font and its line box. metrics[0] the ascent,
// metrics[1] the line height, in whole pixels. Returns the font's id (> 0).
EM_JS(int, kv_font_open, (const char* css, int size, int* metrics), {
    if (!Module.kvFonts) Module.kvFonts = [];
    const canvas = document.createElement("canvas");
    const side = Math.ceil(size * 3) + 8;
    canvas.width = side;
    canvas.height = side;
    const context = canvas.getContext("2d", {willReadFrequently: true});
    if (!context) return 0;
    context.font = UTF8ToString(css);
    context.textBaseline = "alphabetic";
    context.fillStyle = "#fff";
    const probe = context.measureText(String.fromCharCode(0x6f22) + "Ag");
    const ascent = Math.ceil(probe.fontBoundingBoxAscent !== undefined ? probe.fontBoundingBoxAscent : size * 0.88);
    const descent = Math.ceil(probe.fontBoundingBoxDescent !== undefined ? probe.fontBoundingBoxDescent : size * 0.12);
    Module.kvFonts.push({canvas: canvas, context: context, side: side, ascent: ascent});
    HEAP32[metrics >> 2] = ascent;
    HEAP32[(metrics >> 2) + 1] = Math.max(ascent + descent, 1);
    return Module.kvFonts.length;
});

// Draws one character. box: width, height, left, top, advance (26.6);
// returns malloc'ed coverage (width * height bytes), or 0 with no ink.
EM_JS(std::uint8_t*, kv_glyph, (int font, int codePoint, int* box), {
    const f = Module.kvFonts[font - 1];
    const text = String.fromCodePoint(codePoint);
    const c = f.context;
    const originX = Math.floor(f.side / 3);
    const originY = Math.floor(f.side / 3) + f.ascent;
    c.clearRect(0, 0, f.side, f.side);
    c.fillText(text, originX, originY);
    const advance = Math.round(c.measureText(text).width * 64);
    const pixels = c.getImageData(0, 0, f.side, f.side).data;
    let minX = f.side, minY = f.side, maxX = -1, maxY = -1;
    for (let y = 0; y < f.side; ++y) {
        for (let x = 0; x < f.side; ++x) {
            if (pixels[(y * f.side + x) * 4 + 3] === 0) continue;
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            if (y > maxY) maxY = y;
        }
    }
    const out = box >> 2;
    HEAP32[out + 4] = advance;
    if (maxX < 0) {
        HEAP32[out] = HEAP32[out + 1] = HEAP32[out + 2] = HEAP32[out + 3] = 0;
        return 0;
    }
    const width = maxX - minX + 1, height = maxY - minY + 1;
    HEAP32[out] = width;
    HEAP32[out + 1] = height;
    HEAP32[out + 2] = minX - originX;
    HEAP32[out + 3] = originY - minY;
    const coverage = _malloc(width * height);
    for (let y = 0; y < height; ++y)
        for (let x = 0; x < width; ++x)
            HEAPU8[coverage + y * width + x] = pixels[((minY + y) * f.side + minX + x) * 4 + 3];
    return coverage;
});

class CanvasGlyphSource final : public GlyphSource {
public:
    CanvasGlyphSource(int font, int ascender, int lineHeight)
        : font_(font), ascender_(ascender), lineHeight_(lineHeight) {}

    int ascender() const override { return ascender_; }
    int lineHeight() const override { return lineHeight_; }

    bool rasterise(char32_t codePoint, GlyphBitmap& out) override {
        out = GlyphBitmap{};
        if (codePoint == 0 || codePoint > 0x10FFFF) return false;
        int box[5] = {};
        std::uint8_t* coverage = kv_glyph(font_, static_cast<int>(codePoint), box);
        out.advance = box[4];
        if (coverage == nullptr) return true;   // a space: an advance and no ink
        out.width = box[0];
        out.height = box[1];
        out.left = box[2];
        out.top = box[3];
        out.coverage.assign(coverage, coverage + static_cast<std::size_t>(box[0]) * box[1]);
        std::free(coverage);
        return true;
    }

private:
    int font_;
    int ascender_;
    int lineHeight_;
};

}  // namespace

std::unique_ptr<GlyphSource> openGlyphSource(const char* family, const FontSettings& settings) {
    const int size = std::max(1, settings.size);
    // Bold from 600 up, as the other backends' faces have it.
    const std::string css = std::string(settings.italic ? "italic " : "") +
                            (settings.weight >= 600 ? "bold " : "normal ") + std::to_string(size) +
                            "px " + fontList(family);
    int metrics[2] = {0, 1};
    const int font = kv_font_open(css.c_str(), size, metrics);
    if (font <= 0) return nullptr;
    return std::make_unique<CanvasGlyphSource>(font, metrics[0], metrics[1]);
}

void releaseGlyphSources() {
    EM_ASM({ Module.kvFonts = []; });
}

}  // namespace fonttext
