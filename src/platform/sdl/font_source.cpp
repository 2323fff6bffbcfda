/*
 * Turns a font request into an ordered chain of faces with fontconfig, then finds and draws glyphs
 * from it with FreeType. matchFontChain fills the chain and its line metrics, findGlyph picks a
 * source and glyph index for a code point, and rasteriseGlyph renders that pair to 8-bit coverage.
 * All three reach a face through sourceFace, which opens it on first use. One FreeType library
 * serves all chains, and releaseFontLibrary frees it once no face is open.
 */
#include "platform/sdl/font_source.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fonttext {

namespace {

FT_Library g_library = nullptr;
// Faces open across all chains. FT_Done_FreeType also destroys the library's faces, so freeing it
// while this is above zero would leave chains holding dead pointers.
int g_openFaces = 0;

FT_Library library() {
    if (!g_library && FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
    return g_library;
}

// FreeType's 26.6 values count 64ths of a pixel, so adding 32 before the shift rounds to the
// nearest pixel: 800 (12.5 px) gives 832 >> 6 = 13.
int roundPixels(FT_Pos v26_6) { return static_cast<int>((v26_6 + 32) >> 6); }

}  // namespace

FontChain::~FontChain() {
    for (FontSource& s : sources) {
        if (s.face) {
            FT_Done_Face(s.face);
            --g_openFaces;
        }
        if (s.charset) FcCharSetDestroy(s.charset);
    }
}

void releaseFontLibrary() {
    if (g_library && g_openFaces == 0) {
        FT_Done_FreeType(g_library);
        g_library = nullptr;
    }
}

// Returns null for an index outside the chain, so a GlyphRef with a negative source fails here
// instead of reading out of bounds. A failed open is remembered in openFailed, and the file is not
// tried again.
FT_Face sourceFace(FontChain& chain, int source) {
    if (source < 0 || source >= static_cast<int>(chain.sources.size())) return nullptr;
    FontSource& s = chain.sources[static_cast<std::size_t>(source)];
    if (s.face || s.openFailed) return s.face;
    FT_Library lib = library();
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, s.file.c_str(), s.faceIndex, &face) != 0) {
        s.openFailed = true;
        return nullptr;
    }
    ++g_openFaces;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(chain.pixelSize)) != 0) {
        FT_Done_Face(face);
        --g_openFaces;
        s.openFailed = true;
        return nullptr;
    }
    s.face = face;
    return face;
}

bool matchFontChain(const FontRequest& request, FontChain& chain) {
    chain.pixelSize = std::max(1, request.pixelSize);
    if (!FcInit()) return false;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const int weight = std::clamp(request.weight, 1, 1000);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(request.language));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, chain.pixelSize);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    // Sorted best match first; FcTrue trims fonts that add no characters beyond those before them.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    const bool wantBold = weight >= 600;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcBool outline = FcFalse;
            if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline)
                continue;   // bitmap strikes cannot be sized or outlined
            FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, font);
            if (!prepared) continue;
            FcChar8* file = nullptr;
            FcCharSet* charset = nullptr;
            int index = 0;
            if (FcPatternGetString(prepared, FC_FILE, 0, &file) == FcResultMatch &&
                FcPatternGetCharSet(prepared, FC_CHARSET, 0, &charset) == FcResultMatch) {
                FcPatternGetInteger(prepared, FC_INDEX, 0, &index);
                FcBool embolden = FcFalse;
                FcPatternGetBool(prepared, FC_EMBOLDEN, 0, &embolden);
                int faceWeight = FC_WEIGHT_REGULAR;
                // Weight and slant come from the listed font, because the prepared pattern can
                // carry the requested values and hide that a face needs synthetic styling.
                FcPatternGetInteger(font, FC_WEIGHT, 0, &faceWeight);
                int faceSlant = FC_SLANT_ROMAN;
                FcPatternGetInteger(font, FC_SLANT, 0, &faceSlant);
                FontSource s;
                s.file = reinterpret_cast<const char*>(file);
                s.faceIndex = index;
                // The charset belongs to the prepared pattern destroyed below, so the source takes
                // its own reference, which ~FontChain drops.
                s.charset = FcCharSetCopy(charset);
                // The two weights are on different scales: a request for 700 sets wantBold, and a
                // regular face (80 in fontconfig's units) lies below demibold (180), so it is
                // thickened; a bold face (200) is not, unless the configuration asks for it.
                s.embolden = embolden || (wantBold && faceWeight < FC_WEIGHT_DEMIBOLD);
                s.oblique = request.italic && faceSlant == FC_SLANT_ROMAN;
                chain.sources.push_back(std::move(s));
            }
            FcPatternDestroy(prepared);
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);

    // The line box comes from the first face that opens.
    for (int i = 0; i < static_cast<int>(chain.sources.size()); ++i) {
        FT_Face face = sourceFace(chain, i);
        if (!face) continue;
        const FT_Size_Metrics& m = face->size->metrics;
        chain.ascender = roundPixels(m.ascender);
        chain.lineHeight = std::max(roundPixels(m.ascender - m.descender), 1);
        return true;
    }
    return false;
}

// Past the first usable face, a file is opened only if its charset lists the character. A listed
// character for which the face still gives index 0 moves the search on to the next source.
GlyphRef findGlyph(FontChain& chain, char32_t codePoint) {
    GlyphRef fallback;
    for (int i = 0; i < static_cast<int>(chain.sources.size()); ++i) {
        const FontSource& s = chain.sources[static_cast<std::size_t>(i)];
        if (s.openFailed) continue;
        if (fallback.source < 0 && sourceFace(chain, i)) fallback.source = i;
        if (!FcCharSetHasChar(s.charset, static_cast<FcChar32>(codePoint))) continue;
        FT_Face face = sourceFace(chain, i);
        if (!face) continue;
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(codePoint));
        if (index != 0) return GlyphRef{i, index};
    }
    return fallback;   // glyph 0 of the first usable face
}

bool rasteriseGlyph(FontChain& chain, GlyphRef ref, GlyphBitmap& out) {
    out.width = out.height = out.left = out.top = 0;
    out.advance = 0;
    out.coverage.clear();
    FT_Face face = sourceFace(chain, ref.source);
    if (!face) return false;
    if (FT_Load_Glyph(face, ref.glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    const FontSource& source = chain.sources[static_cast<std::size_t>(ref.source)];
    // Both styles change the loaded outline, so they must come before rendering; thickening also
    // alters the advance, which is therefore read afterwards.
    if (source.embolden) FT_GlyphSlot_Embolden(slot);
    if (source.oblique) FT_GlyphSlot_Oblique(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;

    const FT_Bitmap& bm = slot->bitmap;
    out.advance = static_cast<std::int32_t>(slot->advance.x);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        // Rows are copied one at a time because pitch, the step between bitmap rows in bytes, can
        // differ from the width, while coverage is packed without gaps.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(y * out.width);
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(dst, row, static_cast<std::size_t>(out.width));
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel, highest bit first: x = 10 tests row[1] against 0x80 >> 2 = 0x20.
            for (int x = 0; x < out.width; ++x) dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    return true;
}

}  // namespace fonttext
