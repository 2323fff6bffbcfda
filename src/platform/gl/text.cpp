// Font handles and text drawing: the CPU side (glyph cache, layout) lives in
// font_cache, the glyphs come from the backend's glyph source; here only the
// atlas upload and the draw call.
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/later_work.h"
#include "platform/core/text_format.h"
#include "platform/gl/font_cache.h"
#include "platform/gl/renderer_internal.h"
#include "platform/kit.h"

namespace {

constexpr int kFirstFontHandle = 0x10000;

struct FontSlot {
    std::unique_ptr<fonttext::Font> font;
    unsigned texture = 0;
    int textureGeneration = -1;
    // Asked for and not made yet (the title draws no text): made after the
    // first picture, or when first drawn with. A face that then cannot be
    // made draws nothing, as a failed handle would.
    bool waiting = false;
    std::string face;
    fonttext::FontSettings settings;
};

std::vector<FontSlot> g_fonts;

void makeFont(FontSlot& slot) {
    if (!slot.waiting) return;
    slot.waiting = false;
    slot.font = fonttext::createFont(slot.face.c_str(), slot.settings);
    slot.face = std::string();
}

void makeFontLater(int index) {
    if (index >= 0 && index < static_cast<int>(g_fonts.size())) makeFont(g_fonts[static_cast<std::size_t>(index)]);
}

FontSlot* slotFor(int handle) {
    const int index = handle - kFirstFontHandle;
    if (index < 0 || index >= static_cast<int>(g_fonts.size())) return nullptr;
    FontSlot& slot = g_fonts[static_cast<std::size_t>(index)];
    makeFont(slot);
    return slot.font ? &slot : nullptr;
}

// Brings the texture up to date with the atlas: a new texture when the atlas
// grew, otherwise only the rows that gained glyphs.
bool syncTexture(FontSlot& slot) {
    fonttext::GlyphAtlas& atlas = slot.font->atlas;
    if (slot.texture == 0 || slot.textureGeneration != atlas.generation) {
        if (slot.texture != 0) glkit::deleteTexture(slot.texture);
        slot.texture = glkit::createCoverageTexture(atlas.width, atlas.height, atlas.coverage.data());
        if (slot.texture == 0) return false;
        slot.textureGeneration = atlas.generation;
        atlas.clearDirty();
        return true;
    }
    if (atlas.dirtyBottom > atlas.dirtyTop) {
        // Whole rows, so the source pixels are one tightly packed block.
        const std::size_t offset = static_cast<std::size_t>(atlas.dirtyTop) * static_cast<std::size_t>(atlas.width);
        glkit::updateCoverageTexture(slot.texture, 0, atlas.dirtyTop, atlas.width,
                                     atlas.dirtyBottom - atlas.dirtyTop, atlas.coverage.data() + offset);
        atlas.clearDirty();
    }
    return true;
}

}  // namespace

namespace glkit {

void textShutdown() {
    for (FontSlot& slot : g_fonts) {
        if (slot.texture != 0) deleteTexture(slot.texture);
    }
    g_fonts.clear();
    g_fonts.shrink_to_fit();
    fonttext::releaseGlyphSources();
}

void textForgetTextures() {
    for (FontSlot& slot : g_fonts) slot.texture = 0;
}

}  // namespace glkit

namespace kit {

int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int, int,
                       int italic, int) {
    fonttext::FontSettings settings;
    settings.size = size > 0 ? size : 16;
    settings.weight = thickness > 0 ? thickness * 100 : 400;
    settings.outlined = fontType == kFontAntialiasEdge8x8;
    settings.italic = italic != 0;
    FontSlot slot;
    slot.waiting = true;
    slot.face = faceName != nullptr ? faceName : "";
    slot.settings = settings;
    g_fonts.push_back(std::move(slot));
    const int index = static_cast<int>(g_fonts.size()) - 1;
    laterwork::afterFirstPicture(makeFontLater, index);
    return kFirstFontHandle + index;
}

int drawFormatText(int x, int y, Colour colour, int font, const char* format, ...) {
    FontSlot* slot = slotFor(font);
    if (!slot || !format) return -1;
    char text[fonttext::kMaxTextBytes];
    va_list args;
    va_start(args, format);
    const int full = formatTextV(text, sizeof text, format, args);
    va_end(args);
    if (full < 0) return -1;
    const std::size_t length =
        static_cast<std::size_t>(full) < sizeof text ? static_cast<std::size_t>(full) : sizeof text - 1;
    // Text off the picture (most of the ruler's labels) writes no vertices.
    static constexpr fonttext::Area kPicture{0, 0, glkit::kScreenWidth, glkit::kScreenHeight};
    const int count = fonttext::layoutText(*slot->font, text, length, x, y, colour, &kPicture);
    if (count == 0) return 0;
    if (!syncTexture(*slot)) return -1;
    glkit::drawTriangles2D(slot->texture, slot->font->vertices.data(), count);
    return 0;
}

}  // namespace kit
