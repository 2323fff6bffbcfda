// The Linux glyph source: fontconfig's chain of faces for the requested
// family, FreeType glyphs from the first face that has each character.
#include <memory>

#include "platform/backends/linux/font_source.h"
#include "platform/gl/glyph_source.h"

namespace fonttext {

namespace {

class FontChainSource final : public GlyphSource {
public:
    FontChain chain;

    int ascender() const override { return chain.ascender; }
    int lineHeight() const override { return chain.lineHeight; }
    bool rasterise(char32_t codePoint, GlyphBitmap& out) override {
        const GlyphRef ref = findGlyph(chain, codePoint);
        return ref.source >= 0 && rasteriseGlyph(chain, ref, out);
    }
};

}  // namespace

std::unique_ptr<GlyphSource> openGlyphSource(const char* family, const FontSettings& settings) {
    FontRequest request;
    request.family = family;
    request.language = "ja";
    request.weight = settings.weight;
    request.pixelSize = settings.size;
    request.italic = settings.italic;
    auto source = std::make_unique<FontChainSource>();
    if (!matchFontChain(request, source->chain)) return nullptr;
    return source;
}

void releaseGlyphSources() { releaseFontLibrary(); }

}  // namespace fonttext
