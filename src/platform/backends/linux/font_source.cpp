/*
 * Picks fonts through fontconfig and turns characters into coverage bitmaps with FreeType.
 * matchFontChain fills a chain with candidates in order of preference, findGlyph chooses the
 * source for a character, and rasteriseGlyph renders that choice. All three reach a face through
 * sourceFace, which opens it on first use. The FreeType library, the count of open faces and the
 * table of mapped files are globals shared by the chains and hold no lock, so calls must not
 * overlap between threads.
 */
#include "platform/backends/linux/font_source.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fonttext {

namespace {

FT_Library g_library = nullptr;
// Goes up in sourceFace and down in closeFace; releaseFontLibrary acts only when it is 0.
int g_openFaces = 0;

FT_Library library() {
    if (!g_library && FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
    return g_library;
}

// Each size of a font opens a face of its own; they all read one shared
// mapping of the file, so its pages are held once however many sizes the
// game uses (five sizes of one Japanese face held 5.7 MB where 2.2 do).
struct FileMapping {
    std::string path;
    const FT_Byte* bytes;
    FT_Long size;
    // Counts the open faces that read this mapping; the file is unmapped when it drops to 0.
    int users;
};
std::vector<FileMapping> g_mappings;

// Each successful call must be paired with one unmapFontFile for the same path. The returned
// pointer goes into a vector, so use it before the next map or unmap can move the entries; the
// mapped bytes themselves stay put.
const FileMapping* mapFontFile(const std::string& path) {
    for (FileMapping& m : g_mappings)
        if (m.path == path) {
            ++m.users;
            return &m;
        }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* bytes = MAP_FAILED;
    // An empty file is turned away here, since mmap refuses a length of 0.
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        bytes = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so no file stays open per font.
    close(fd);
    if (bytes == MAP_FAILED) return nullptr;
    g_mappings.push_back({path, static_cast<const FT_Byte*>(bytes), static_cast<FT_Long>(st.st_size), 1});
    return &g_mappings.back();
}

void unmapFontFile(const std::string& path) {
    for (auto m = g_mappings.begin(); m != g_mappings.end(); ++m)
        if (m->path == path) {
            if (--m->users == 0) {
                munmap(const_cast<FT_Byte*>(m->bytes), static_cast<std::size_t>(m->size));
                g_mappings.erase(m);
            }
            return;
        }
}

// FreeType reads a memory face's bytes until FT_Done_Face, so the face goes first and its share of
// the mapping last.
void closeFace(FontSource& s) {
    FT_Done_Face(s.face);
    s.face = nullptr;
    --g_openFaces;
    unmapFontFile(s.file);
}

// Rounds 26.6 fixed point (64 units to a pixel) to the nearest pixel: 864 is 13.5 pixels, and (864
// + 32) >> 6 gives 14.
int roundPixels(FT_Pos v26_6) { return static_cast<int>((v26_6 + 32) >> 6); }

// Faces asked for right after a Windows face the game names, before whatever
// fontconfig would pick for the language: "Meiryo UI" is a proportional
// Japanese sans face, and fontconfig's usual choice for Japanese is a
// fixed-width one.
struct StandIns {
    const char* family;
    const char* faces[3];
};
constexpr StandIns kStandIns[] = {
    {"Meiryo UI", {"IPAPGothic", "Noto Sans CJK JP", "VL PGothic"}},
};

// Fontconfig ranks families in the order they were added, so this must run after the requested
// family and before the substitution adds its own.
void addStandIns(FcPattern* pattern, const char* family) {
    if (!family) return;
    for (const StandIns& s : kStandIns) {
        if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family),
                               reinterpret_cast<const FcChar8*>(s.family)) != 0)
            continue;
        for (const char* face : s.faces)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    }
}

}  // namespace

// The charset is released even for a source whose face was never opened, as matchFontChain took a
// reference for each.
FontChain::~FontChain() {
    for (FontSource& s : sources) {
        if (s.face) closeFace(s);
        if (s.charset) FcCharSetDestroy(s.charset);
    }
}

void releaseFontLibrary() {
    // FT_Done_FreeType would destroy faces that chains still point to, so nothing happens while
    // one is open.
    if (g_library && g_openFaces == 0) {
        FT_Done_FreeType(g_library);
        g_library = nullptr;
    }
}

FT_Face sourceFace(FontChain& chain, int source) {
    if (source < 0 || source >= static_cast<int>(chain.sources.size())) return nullptr;
    FontSource& s = chain.sources[static_cast<std::size_t>(source)];
    // A failure is remembered, so a broken font file is tried once per chain and not again for
    // every character.
    if (s.face || s.openFailed) return s.face;
    FT_Library lib = library();
    const FileMapping* file = lib ? mapFontFile(s.file) : nullptr;
    if (!file) {
        s.openFailed = true;
        return nullptr;
    }
    if (FT_New_Memory_Face(lib, file->bytes, file->size, s.faceIndex, &s.face) != 0) {
        s.face = nullptr;
        unmapFontFile(s.file);
        s.openFailed = true;
        return nullptr;
    }
    ++g_openFaces;
    if (FT_Set_Pixel_Sizes(s.face, 0, static_cast<FT_UInt>(chain.pixelSize)) != 0) {
        closeFace(s);
        s.openFailed = true;
        return nullptr;
    }
    return s.face;
}

void warmUpFontLibrary() { FcInit(); }

bool matchFontChain(const FontRequest& request, FontChain& chain) {
    chain.pixelSize = std::max(1, request.pixelSize);
    if (!FcInit()) return false;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const int weight = std::clamp(request.weight, 1, 1000);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family));
    addStandIns(pattern, request.family);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(request.language));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, chain.pixelSize);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    // Sorted best match first; the FcTrue trims fonts that add no characters beyond those before
    // them.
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
                FcPatternGetInteger(font, FC_WEIGHT, 0, &faceWeight);
                int faceSlant = FC_SLANT_ROMAN;
                FcPatternGetInteger(font, FC_SLANT, 0, &faceSlant);
                FontSource s;
                s.file = reinterpret_cast<const char*>(file);
                s.faceIndex = index;
                s.charset = FcCharSetCopy(charset);
                // Bold is synthesised only when the face found is too light: a request for 700 met
                // by a regular face is emboldened, one met by a bold face is left alone.
                s.embolden = embolden || (wantBold && faceWeight < FC_WEIGHT_DEMIBOLD);
                s.oblique = request.italic && faceSlant == FC_SLANT_ROMAN;
                chain.sources.push_back(std::move(s));
            }
            // The file name and charset belong to the prepared pattern, which is why the source
            // took its own copy and reference above.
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

GlyphRef findGlyph(FontChain& chain, char32_t codePoint) {
    GlyphRef fallback;
    for (int i = 0; i < static_cast<int>(chain.sources.size()); ++i) {
        const FontSource& s = chain.sources[static_cast<std::size_t>(i)];
        if (s.openFailed) continue;
        if (fallback.source < 0 && sourceFace(chain, i)) fallback.source = i;
        // The charset answers without opening the file, so a font is not loaded just to learn that
        // it lacks the character.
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
    // Embolden and oblique work on outlines, so embedded bitmaps are refused.
    if (FT_Load_Glyph(face, ref.glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    const FontSource& source = chain.sources[static_cast<std::size_t>(ref.source)];
    if (source.embolden) FT_GlyphSlot_Embolden(slot);
    if (source.oblique) FT_GlyphSlot_Oblique(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;

    const FT_Bitmap& bm = slot->bitmap;
    // Read after emboldening, which widens the advance, and kept in 26.6 units rather than pixels.
    out.advance = static_cast<std::int32_t>(slot->advance.x);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        // Rows are stepped by pitch, which can be larger than the width because of padding; the
        // output is packed tightly.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(y * out.width);
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(dst, row, static_cast<std::size_t>(out.width));
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel, highest bit first: x = 10 tests mask 0x20 of byte 1.
            for (int x = 0; x < out.width; ++x) dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    // A glyph without ink, such as a space, also succeeds, with an empty bitmap and its advance.
    return true;
}

}  // namespace fonttext
