// Font matching and glyph rasterising for on-screen text: fontconfig picks an
// ordered chain of faces for the requested family, language and weight, and
// every character is taken from the first face in that chain that has it.
// Pure CPU code (FreeType + fontconfig), no GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/glyph_source.h"

typedef struct _FcCharSet FcCharSet;
typedef struct FT_FaceRec_* FT_Face;

namespace fonttext {

struct FontSource {
    std::string file;
    int faceIndex = 0;
    FcCharSet* charset = nullptr;   // owned reference
    bool embolden = false;          // synthetic bold: the face is lighter than asked
    bool oblique = false;           // synthetic slant: italic asked, the face is upright
    bool openFailed = false;
    FT_Face face = nullptr;         // opened on first use
};

struct FontRequest {
    const char* family = "sans-serif";
    const char* language = "ja";
    int weight = 400;      // OpenType scale (100..1000); 600 and above counts as bold
    int pixelSize = 16;    // em height in pixels
    bool italic = false;
};

struct FontChain {
    std::vector<FontSource> sources;
    int pixelSize = 16;
    int ascender = 0;      // pixels above the baseline of the line box
    int lineHeight = 0;    // pixels from the top of one line box to the next

    FontChain() = default;
    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;
    ~FontChain();
};

// fontconfig's first call reads its configuration and caches, several
// milliseconds; made on any thread, ahead of the first font.
void warmUpFontLibrary();

// Fills the chain in fontconfig's sort order, keeping only scalable faces that
// add coverage. False (chain empty) when no face at all can be opened.
bool matchFontChain(const FontRequest& request, FontChain& chain);

// Where a character comes from: index into chain.sources and the glyph index
// in that face. A character no face has maps to the first face's glyph 0
// (the missing-glyph box), source -1 only when nothing is usable.
struct GlyphRef {
    int source = -1;
    unsigned glyphIndex = 0;
};
GlyphRef findGlyph(FontChain& chain, char32_t codePoint);
// The face of a source, opened and sized on first use; nullptr if it cannot be opened.
FT_Face sourceFace(FontChain& chain, int source);

bool rasteriseGlyph(FontChain& chain, GlyphRef ref, GlyphBitmap& out);

// Frees the shared FreeType library once no chain uses it any more.
void releaseFontLibrary();

}  // namespace fonttext
