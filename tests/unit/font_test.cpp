#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/backends/linux/font_source.h"
#include "platform/gl/font_cache.h"

using namespace fonttext;

namespace {

// Shift-JIS of the game's kind of text.
constexpr const char kRecord[] = "\x8b\x4c\x98\x5e\x8d\x58\x90\x56\x81\x49\x81\x49";   // 記録更新！！
// Single-byte and two-byte characters are mixed on purpose. The second byte of a pair can look
// like ASCII, as 0x4c does in 0x8b 0x4c, so a decoder has to take pairs whole or it would draw
// stray letters.
constexpr const char kMixed[] =
    "\x8b\x4c\x98\x5e\x8d\x58\x90\x56\x81\x49\x81\x49 SCORE:12345 \x81\x9a\x81\x9a\x81\x9a "
    "12.50\x81\x93\x83\x4e\x83\x8a\x83\x41 \x81\x7e";   // ... ★★★ 12.50％クリア ×

// The result can be null when no font can be made, so callers assert on it before they dereference
// it.
std::unique_ptr<Font> makeFont(int size, int weight, bool outlined) {
    FontSettings s;
    s.size = size;
    s.weight = weight;
    s.outlined = outlined;
    return createFont("Meiryo UI", s);
}

// The sum weighs partly covered pixels by their coverage: one full pixel adds 255, so 255 * 20
// stands for twenty full pixels. Empty margins add nothing, which lets bitmaps of different sizes
// be compared.
long ink(const GlyphBitmap& bm) {
    long sum = 0;
    for (std::uint8_t c : bm.coverage) sum += c;
    return sum;
}

// Composites the laid-out quads onto a CPU canvas the way the GPU does with
// alpha blending and nearest sampling: enough to check what ends up where.
struct Canvas {
    // The two sizes must be declared before the pixel vector, since members are initialised in
    // declaration order, whatever the order in the constructor's list.
    int width, height;
    std::vector<float> grey;   // one channel is enough: tests use grey levels
    Canvas(int w, int h, float background) : width(w), height(h), grey(static_cast<std::size_t>(w * h), background) {}
    // Rows are stored one after another and nothing is checked here, so the caller must keep x and
    // y inside the canvas.
    float at(int x, int y) const { return grey[static_cast<std::size_t>(y * width + x)]; }

    // Takes six vertices as one quad and needs just two of them, index 0 for the top left corner
    // and index 2 for the bottom right. Quads are blended in array order, so an outline that comes
    // earlier ends up under the fill that follows it.
    void draw(const Font& font, int vertexCount) {
        const GlyphAtlas& atlas = font.atlas;
        for (int q = 0; q < vertexCount; q += 6) {
            const glkit::Vertex2D& tl = font.vertices[static_cast<std::size_t>(q)];
            const glkit::Vertex2D& br = font.vertices[static_cast<std::size_t>(q + 2)];
            const int x0 = static_cast<int>(tl.x), y0 = static_cast<int>(tl.y);
            const int x1 = static_cast<int>(br.x), y1 = static_cast<int>(br.y);
            // Adding a half before the cast rounds to the nearest texel. A texel 3 stored as 3 /
            // width may come back as 2.9999, which plain truncation would turn into 2 and shift
            // the whole glyph by one.
            const int tx = static_cast<int>(tl.u * static_cast<float>(atlas.width) + 0.5f);
            const int ty = static_cast<int>(tl.v * static_cast<float>(atlas.height) + 0.5f);
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    // Clipping skips single pixels and leaves the quad's corners alone, so the
                    // texel offset of the pixels still on the canvas stays right.
                    if (x < 0 || y < 0 || x >= width || y >= height) continue;
                    // One texel is stepped per screen pixel. This matches the GPU only as long as
                    // quads are laid out unscaled and at whole pixel positions.
                    const std::size_t t = static_cast<std::size_t>(ty + y - y0) * atlas.width +
                                          static_cast<std::size_t>(tx + x - x0);
                    // The texture shows white with alpha = coverage.
                    const float a = atlas.coverage[t] / 255.0f;
                    const float src = tl.r / 255.0f;
                    float& dst = grey[static_cast<std::size_t>(y * width + x)];
                    // With white text over 0.5, a coverage of 255 gives 1, a coverage of 0 keeps
                    // 0.5, and a coverage of 51 (a = 0.2) gives 0.2 + 0.4 = 0.6.
                    dst = src * a + dst * (1.0f - a);
                }
            }
        }
    }
};

// How many mappings of `file` the process holds.
int mappingsOf(const std::string& file) {
    // Linux lists one mapping per line here, with the path of the mapped file at the end, so
    // comparing the tail of each line is enough. The length test comes first because the
    // subtraction is unsigned and would wrap on a shorter line.
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0) ++count;
    return count;
}

}  // namespace

// Glyph index 0 is the missing glyph in FreeType, so a nonzero index proves that some face in the
// chain really has the character. The set mixes kanji, kana, symbols, full-width forms and Latin
// because a fallback may cover one group and lack another.
TEST(FontChain, MissingFaceFallsBackToFacesCoveringJapanese) {
    FontChain chain;
    FontRequest request;
    request.family = "Meiryo UI";
    request.language = "ja";
    request.weight = 500;
    request.pixelSize = 20;
    ASSERT_TRUE(matchFontChain(request, chain));
    ASSERT_FALSE(chain.sources.empty());
    for (char32_t c : {U'記', U'★', U'％', U'A', U'×', U'！', U'ク'}) {
        const GlyphRef ref = findGlyph(chain, c);
        ASSERT_GE(ref.source, 0);
        EXPECT_NE(ref.glyphIndex, 0u) << "no face in the chain has U+" << std::hex
                                      << static_cast<unsigned>(c);
    }
    // Size 20 gives a line box of about 20 pixels.
    EXPECT_GE(chain.lineHeight, 18);
    EXPECT_LE(chain.lineHeight, 28);
    // The baseline has to lie in the lower half of the line box and still leave room below it for
    // descenders.
    EXPECT_GT(chain.ascender, chain.lineHeight / 2);
    EXPECT_LT(chain.ascender, chain.lineHeight);
}

// "Meiryo UI" is a proportional face: without it, Latin letters and kana come
// from a proportional Japanese face (IPAPGothic where it is installed), not
// from the fixed-width face fontconfig would choose for Japanese.
TEST(FontChain, MeiryoUiFallsBackToAProportionalJapaneseFace) {
    FontChain chain;
    FontRequest request;
    request.family = "Meiryo UI";
    request.pixelSize = 20;
    ASSERT_TRUE(matchFontChain(request, chain));
    // Advances are in FreeType's 26.6 fixed point, 64 units to a pixel, so 1280 means 20 pixels.
    auto advance = [&](char32_t c) {
        GlyphBitmap bm;
        EXPECT_TRUE(rasteriseGlyph(chain, findGlyph(chain, c), bm));
        return bm.advance / 64.0;
    };
    // In a fixed-width face both letters advance equally and the ratio would be 1, so staying
    // under 0.6 rules such a face out.
    EXPECT_LT(advance(U'i'), 0.6 * advance(U'W'));
    EXPECT_LT(advance(U'1'), advance(U'M'));
    const FT_Face first = sourceFace(chain, 0);
    ASSERT_NE(first, nullptr);
    // Asks fontconfig whether the preferred face is installed, since the exact name can be
    // demanded only on machines that have it. The pattern, the object set and the returned list
    // belong to the caller and are destroyed once the answer is in haveIpa.
    FcPattern* ipa = FcNameParse(reinterpret_cast<const FcChar8*>("IPAPGothic"));
    FcObjectSet* family = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* installed = FcFontList(nullptr, ipa, family);
    const bool haveIpa = installed && installed->nfont > 0;
    if (installed) FcFontSetDestroy(installed);
    FcObjectSetDestroy(family);
    FcPatternDestroy(ipa);
    if (haveIpa) {
        EXPECT_STREQ(first->family_name, "IPAPGothic");
    }
}

// The game opens one face in several sizes: they share one mapping of the
// file, which goes once the last of them is closed.
TEST(FontChain, SizesOfOneFaceShareOneMappingOfItsFile) {
    // Declared outside the block so that the path is still known after the chains are gone and the
    // mappings can be counted again.
    std::string file;
    {
        FontRequest request;
        request.family = "Meiryo UI";
        // The vector keeps all three chains alive together. If each were closed before the next
        // was opened, a count of one would not show any sharing.
        std::vector<std::unique_ptr<FontChain>> chains;
        for (int size : {16, 20, 40}) {
            request.pixelSize = size;
            chains.push_back(std::make_unique<FontChain>());
            ASSERT_TRUE(matchFontChain(request, *chains.back()));
            ASSERT_NE(sourceFace(*chains.back(), 0), nullptr);
            GlyphBitmap bm;
            // Drawing a glyph at every size shows that sharing the file's bytes leaves each chain
            // with a working face of its own.
            ASSERT_TRUE(rasteriseGlyph(*chains.back(), findGlyph(*chains.back(), U'記'), bm));
            EXPECT_GT(ink(bm), 0);
        }
        file = chains.front()->sources.front().file;
        // The sizes must have matched the same file, otherwise counting the mappings of one path
        // would say nothing about the others.
        for (const auto& chain : chains) ASSERT_EQ(chain->sources.front().file, file);
        EXPECT_EQ(mappingsOf(file), 1);
    }
    // The block's end has destroyed the chains, so a mapping still listed here would be one that
    // outlived its last user.
    EXPECT_EQ(mappingsOf(file), 0);
}

TEST(FontChain, JapaneseGlyphIsDrawnNotTheMissingGlyphBox) {
    FontChain chain;
    FontRequest request;
    request.family = "Meiryo UI";
    request.pixelSize = 20;
    ASSERT_TRUE(matchFontChain(request, chain));

    const GlyphRef kanji = findGlyph(chain, U'記');
    GlyphBitmap kanjiBitmap, notdefBitmap, otherBitmap;
    ASSERT_TRUE(rasteriseGlyph(chain, kanji, kanjiBitmap));
    // Glyph 0 is taken from the face that supplied the kanji, because each face draws its own
    // missing-glyph box and another face's box could differ anyway.
    ASSERT_TRUE(rasteriseGlyph(chain, GlyphRef{kanji.source, 0}, notdefBitmap));
    ASSERT_TRUE(rasteriseGlyph(chain, findGlyph(chain, U'録'), otherBitmap));
    EXPECT_GT(ink(kanjiBitmap), 255 * 20);
    EXPECT_GE(kanjiBitmap.height, 14);
    EXPECT_LE(kanjiBitmap.height, 22);
    const bool sameAsNotdef = kanjiBitmap.width == notdefBitmap.width &&
                              kanjiBitmap.height == notdefBitmap.height &&
                              kanjiBitmap.coverage == notdefBitmap.coverage;
    EXPECT_FALSE(sameAsNotdef);
    // Two different kanji must also differ from each other. This catches a placeholder that is not
    // glyph 0 but is still drawn alike for every character.
    EXPECT_NE(kanjiBitmap.coverage, otherBitmap.coverage);

    // A character no installed face has falls to the first face's missing glyph.
    const GlyphRef none = findGlyph(chain, U'\U0010FFFD');
    EXPECT_GE(none.source, 0);
    EXPECT_EQ(none.glyphIndex, 0u);
}

// The outline is the fill grown by one pixel on each side, so 3 x 2 becomes 5 x 4. Left drops from
// 4 to 3, while top rises from 7 to 8 because it is measured upwards from the baseline. Both must
// move, or the rim would sit off centre around the fill.
TEST(FontOutline, DilationCoversEveryInkedPixelAndOneMore) {
    GlyphBitmap fill;
    fill.width = 3;
    fill.height = 2;
    fill.left = 4;
    fill.top = 7;
    fill.coverage = {0, 200, 0,
                     0, 0, 0};
    GlyphBitmap outline;
    dilateCoverage(fill, outline);
    ASSERT_EQ(outline.width, 5);
    ASSERT_EQ(outline.height, 4);
    EXPECT_EQ(outline.left, 3);
    EXPECT_EQ(outline.top, 8);
    // Fill pixel (1, 0) sits at outline (2, 1); its 3 x 3 ring gets its coverage.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The ring takes columns 1 to 3 and rows 0 to 2. Columns 0 and 4 and row 3 are more
            // than one pixel from the ink and must stay 0.
            const bool ring = x >= 1 && x <= 3 && y >= 0 && y <= 2;
            EXPECT_EQ(outline.coverage[static_cast<std::size_t>(y * 5 + x)], ring ? 200 : 0)
                << x << "," << y;
        }
    }
}

TEST(FontOutline, WhiteTextOnGreyHasABlackRimAndWhiteCore) {
    auto font = makeFont(20, 500, true);
    ASSERT_TRUE(font);
    const int count = layoutText(*font, kRecord, std::strlen(kRecord), 10, 10, 0xFFFFFF);
    ASSERT_GT(count, 0);
    // The same text over two backgrounds: where they differ, background shows through.
    Canvas canvas(200, 50, 0.5f), other(200, 50, 0.25f);
    canvas.draw(*font, count);
    other.draw(*font, count);
    // Untouched pixels differ by 0.25 between the canvases, and paint of total opacity a leaves
    // 0.25 * (1 - a). The limit of 0.05 is therefore crossed once less than 0.8 of the background
    // is hidden.
    auto showsBackground = [&](int x, int y) { return std::abs(canvas.at(x, y) - other.at(x, y)) > 0.05f; };

    int white = 0, black = 0, whiteNextToBackground = 0;
    // The outermost pixels are left out because the neighbour check below reads one pixel further
    // in every direction and at() has no bounds check.
    for (int y = 1; y < canvas.height - 1; ++y) {
        for (int x = 1; x < canvas.width - 1; ++x) {
            const float v = canvas.at(x, y);
            if (v > 0.95f) {
                ++white;
                // The same background pixel may be counted from several white neighbours. That
                // does no harm, as the total is only compared with zero.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (showsBackground(x + dx, y + dy)) ++whiteNextToBackground;
            }
            if (v < 0.05f) ++black;
        }
    }
    EXPECT_GT(white, 100);
    EXPECT_GT(black, 100);
    // Full white never touches the untouched grey: the black rim is in between.
    EXPECT_EQ(whiteNextToBackground, 0);
}

// Uses a font without outline, so the extremes are those of the fills alone. Glyph shapes leave
// some space inside the line box, hence the slack: for x = 37 the leftmost vertex may lie from 36
// to 41, for y = 21 the topmost from 21 to 26.
TEST(FontLayout, PlacesTheLineBoxByItsTopLeftCorner) {
    auto font = makeFont(20, 500, false);
    ASSERT_TRUE(font);
    const int x = 37, y = 21;
    const int count = layoutText(*font, kMixed, std::strlen(kMixed), x, y, 0xFFFFFF);
    ASSERT_GT(count, 0);
    float minX = 1e9f, minY = 1e9f, maxY = -1e9f, maxX = -1e9f;
    for (int i = 0; i < count; ++i) {
        const glkit::Vertex2D& v = font->vertices[static_cast<std::size_t>(i)];
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_GE(minX, x - 1.0f);
    EXPECT_LE(minX, x + 4.0f);
    EXPECT_GE(minY, static_cast<float>(y));
    EXPECT_LE(minY, y + 5.0f);
    EXPECT_LE(maxY, static_cast<float>(y + font->source->lineHeight() + 1));
    // 36 characters at about half to full em width each.
    EXPECT_GT(maxX - minX, 300.0f);
    EXPECT_LT(maxX - minX, 700.0f);
    // Fill quads carry the colour; outline-less fonts emit no black quads.
    for (int i = 0; i < count; ++i) EXPECT_EQ(font->vertices[static_cast<std::size_t>(i)].r, 255);
}

// Text positions can come from a damaged save file: any int is placed without
// overflow (the sanitizer run checks), and text that cannot reach the picture
// lays out nothing, while text partly on it still does.
TEST(FontLayout, ExtremePositionsLayOutNothingAndNeverOverflow) {
    auto font = makeFont(40, 1500, true);
    ASSERT_TRUE(font);
    const std::size_t length = std::strlen(kMixed);
    struct Case {
        int x, y;
        bool laidOut;
    };
    // The limit tried on x is 1 << 22, or 4194304, and one step beyond it on either side must give
    // nothing. At x = -300 the text starts off the left edge but is long enough to reach the
    // picture, so it must not be dropped for its starting point alone.
    const Case cases[] = {
        {INT_MAX, 0, false},       {INT_MIN, 0, false},       {0, INT_MAX, false},
        {0, INT_MIN, false},       {INT_MAX, INT_MAX, false}, {-(1 << 22) - 1, 300, false},
        {(1 << 22) + 1, 300, false}, {-300, 300, true},       {1190, 590, true},
    };
    for (const Case& c : cases) {
        const int count = layoutText(*font, kMixed, length, c.x, c.y, 0xFFFFFF);
        EXPECT_EQ(count > 0, c.laidOut) << c.x << ", " << c.y;
    }
}

// Text is held against an area by what its quads cover: one pixel in is the
// whole text as without the area, the quads' edge on the area's edge is none.
TEST(FontLayout, TextOutsideTheGivenAreaLaysOutNothing) {
    auto font = makeFont(16, 800, true);
    ASSERT_TRUE(font);
    const int x = 100, y = 50;
    const int full = layoutText(*font, kMixed, std::strlen(kMixed), x, y, 0xFFFFFF);
    ASSERT_GT(full, 0);
    // A copy is needed because the layouts further down write into the same vertex array.
    const std::vector<glkit::Vertex2D> alone(font->vertices.begin(), font->vertices.begin() + full);
    // Finds the box that the quads cover. Its right and bottom are edges, not covered pixels: a
    // quad from 10 to 20 covers columns 10 to 19.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const glkit::Vertex2D& v : alone) {
        left = std::min(left, static_cast<int>(v.x));
        right = std::max(right, static_cast<int>(v.x));
        top = std::min(top, static_cast<int>(v.y));
        bottom = std::max(bottom, static_cast<int>(v.y));
    }
    struct Case {
        Area area;
        bool laidOut;
    };
    // Each row tests one side in a pair. If right is 500, an area starting at 499 shares column
    // 499 with the text and gets all of it, while one starting at 500 only touches the edge and
    // gets none.
    const Case cases[] = {
        {{right - 1, top, right + 100, bottom}, true},   {{right, top, right + 100, bottom}, false},
        {{left - 100, top, left + 1, bottom}, true},     {{left - 100, top, left, bottom}, false},
        {{left, bottom - 1, right, bottom + 100}, true}, {{left, bottom, right, bottom + 100}, false},
        {{left, top - 100, right, top + 1}, true},       {{left, top - 100, right, top}, false},
    };
    for (const Case& c : cases) {
        const int count = layoutText(*font, kMixed, std::strlen(kMixed), x, y, 0xFFFFFF, &c.area);
        if (!c.laidOut) {
            EXPECT_EQ(count, 0) << c.area.left << "," << c.area.top << " " << c.area.right << "," << c.area.bottom;
            continue;
        }
        ASSERT_EQ(count, full);
        // The area decides between all and nothing. It never trims quads, so text that is let
        // through must match the layout without an area byte for byte.
        EXPECT_EQ(std::memcmp(alone.data(), font->vertices.data(), alone.size() * sizeof alone[0]), 0);
    }
    // Glyphs met off the area are made all the same, once.
    const long made = font->rasterisations;
    // The area ends at 0, 0 and the text starts at 100, 50, so nothing is laid out. Neither Z nor
    // q occurs in kMixed, which makes both new to the cache and raises the counter by exactly two.
    const Area nowhere{-10, -10, 0, 0};
    EXPECT_EQ(layoutText(*font, "Zq", 2, x, y, 0xFFFFFF, &nowhere), 0);
    EXPECT_EQ(font->rasterisations, made + 2);
}

// A short text met before is turned away by what it covered then: across the
// picture's edges, and for texts sharing a slot, the answer is a fresh font's.
TEST(FontLayout, TextMetBeforeIsHeldAgainstTheAreaAsAFreshLayoutWouldBe) {
    auto seen = makeFont(16, 800, true);
    ASSERT_TRUE(seen);
    const Area picture{0, 0, 1200, 600};
    const char* const texts[] = {"300", "-270", "Zq", "\x81\x9a", " ", "9000"};
    const int xs[] = {-200, -40, -31, -20, -8, -1, 0, 600, 1190, 1199, 1200, 1201, 4000};
    const int ys[] = {-30, -17, -5, 0, 300, 590, 599, 600};
    for (int round = 0; round < 2; ++round) {
        for (const char* text : texts) {
            for (const int x : xs) {
                for (const int y : ys) {
                    auto fresh = makeFont(16, 800, true);
                    ASSERT_TRUE(fresh);
                    const std::size_t length = std::strlen(text);
                    const int expected = layoutText(*fresh, text, length, x, y, 0xFFFFFF, &picture);
                    const int count = layoutText(*seen, text, length, x, y, 0xFFFFFF, &picture);
                    ASSERT_EQ(count, expected) << '"' << text << "\" at " << x << "," << y << " round " << round;
                    // The atlases differ in where each glyph sits, not in where it is drawn.
                    for (int i = 0; i < count; ++i) {
                        const glkit::Vertex2D& a = seen->vertices[static_cast<std::size_t>(i)];
                        const glkit::Vertex2D& b = fresh->vertices[static_cast<std::size_t>(i)];
                        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.r == b.r && a.a == b.a) << text << " vertex " << i;
                    }
                }
            }
        }
    }
}

// A text met before and off the area is turned away before its layout (nothing
// placed); a pixel of it inside is the whole text. At each edge of the picture,
// with the text's quads ending on the edge and one pixel over it.
TEST(FontLayout, TextMetBeforeIsTurnedAwayExactlyAtEachEdge) {
    auto font = makeFont(16, 800, true);
    ASSERT_TRUE(font);
    const Area picture{0, 0, 1200, 600};
    const char* const texts[] = {"300", "-270", "Zq", "\x81\x9a"};
    for (const char* text : texts) {
        const std::size_t length = std::strlen(text);
        // What its quads cover when laid out at (0, 0); met once inside.
        const int full = layoutText(*font, text, length, 0, 0, 0xFFFFFF);
        ASSERT_GT(full, 0) << text;
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (int i = 0; i < full; ++i) {
            const glkit::Vertex2D& v = font->vertices[static_cast<std::size_t>(i)];
            left = std::min(left, static_cast<int>(v.x));
            right = std::max(right, static_cast<int>(v.x));
            top = std::min(top, static_cast<int>(v.y));
            bottom = std::max(bottom, static_cast<int>(v.y));
        }
        ASSERT_GT(layoutText(*font, text, length, 600 - left, 300 - top, 0xFFFFFF, &picture), 0) << text;
        const struct {
            const char* edge;
            int x, y;
            bool inside;
        } cases[] = {
            {"left", -right, 300, false},         {"left", 1 - right, 300, true},
            {"right", 1200 - left, 300, false},   {"right", 1199 - left, 300, true},
            {"top", 600, -bottom, false},         {"top", 600, 1 - bottom, true},
            {"bottom", 600, 600 - top, false},    {"bottom", 600, 599 - top, true},
        };
        for (const auto& c : cases) {
            const int count = layoutText(*font, text, length, c.x, c.y, 0xFFFFFF, &picture);
            if (c.inside) {
                EXPECT_EQ(count, full) << '"' << text << "\" one pixel over the " << c.edge << " edge";
            } else {
                EXPECT_EQ(count, 0) << '"' << text << "\" ending on the " << c.edge << " edge";
                EXPECT_TRUE(font->placed.empty()) << '"' << text << "\" laid out again off the " << c.edge << " edge";
            }
        }
    }
}

// Texts of one length may share a slot: a text is never turned away by what
// another one covered. Every slot is first filled with texts of three bytes
// that draw nothing (control characters and spaces).
TEST(FontLayout, ATextIsNeverTurnedAwayByAnotherTextsBox) {
    auto font = makeFont(16, 800, true);
    ASSERT_TRUE(font);
    const Area picture{0, 0, 1200, 600};
    std::vector<char> blank;
    for (char c = 1; c < 0x20; ++c) blank.push_back(c);
    blank.push_back(' ');
    blank.push_back('\x7f');
    for (const char a : blank) {
        for (const char b : blank) {
            for (const char c : blank) {
                const char text[3] = {a, b, c};
                ASSERT_EQ(layoutText(*font, text, 3, 100, 100, 0xFFFFFF, &picture), 0);
            }
        }
    }
    for (const char* text : {"300", "ABC", "Zq!", "1.5"}) {
        auto fresh = makeFont(16, 800, true);
        ASSERT_TRUE(fresh);
        const int expected = layoutText(*fresh, text, 3, 100, 100, 0xFFFFFF, &picture);
        ASSERT_GT(expected, 0) << text;
        EXPECT_EQ(layoutText(*font, text, 3, 100, 100, 0xFFFFFF, &picture), expected) << text;
    }
}

// Two characters give two outline quads and two fill quads of six vertices each, 24 in all.
// Putting all outlines first keeps the rim of one letter from covering the fill of its neighbour.
TEST(FontLayout, OutlinesComeFirstThenFillsInTheColour) {
    auto font = makeFont(16, 800, true);
    ASSERT_TRUE(font);
    const int count = layoutText(*font, "AB", 2, 0, 0, 0x123456);
    ASSERT_EQ(count, 4 * 6);
    for (int i = 0; i < 12; ++i) {
        const glkit::Vertex2D& v = font->vertices[static_cast<std::size_t>(i)];
        EXPECT_EQ(v.r + v.g + v.b, 0);
    }
    for (int i = 12; i < 24; ++i) {
        const glkit::Vertex2D& v = font->vertices[static_cast<std::size_t>(i)];
        // The colour is packed as 0xRRGGBB, so 0x123456 splits into 0x12, 0x34 and 0x56. Three
        // different values would reveal swapped channels, which white text cannot.
        EXPECT_EQ(v.r, 0x12);
        EXPECT_EQ(v.g, 0x34);
        EXPECT_EQ(v.b, 0x56);
        EXPECT_EQ(v.a, 255);
    }
}

TEST(FontCache, DrawingAgainRasterisesNothing) {
    auto font = makeFont(20, 500, true);
    ASSERT_TRUE(font);
    const int first = layoutText(*font, kMixed, std::strlen(kMixed), 5, 5, 0xFFFFFF);
    const long made = font->rasterisations;
    // Distinct characters: 記録更新！ space SCORE: 1..5 ★ . 0 ％クリア ×
    EXPECT_GE(made, 20);
    EXPECT_LE(made, 30);
    const std::vector<glkit::Vertex2D> before(font->vertices.begin(), font->vertices.begin() + first);
    // Emptying the dirty range first means that whatever is found in it later was put there by the
    // layouts below.
    font->atlas.clearDirty();
    const int generation = font->atlas.generation;

    const int second = layoutText(*font, kMixed, std::strlen(kMixed), 5, 5, 0xFFFFFF);
    EXPECT_EQ(font->rasterisations, made);
    EXPECT_EQ(second, first);
    // Equal top and bottom mean an empty range, so a repeated text causes no texture upload. The
    // unchanged generation shows that the atlas was not regrown either.
    EXPECT_EQ(font->atlas.dirtyTop, font->atlas.dirtyBottom);
    EXPECT_EQ(font->atlas.generation, generation);
    EXPECT_EQ(std::memcmp(before.data(), font->vertices.data(), before.size() * sizeof before[0]), 0);

    // A new character is rasterised once and marks its rows for upload.
    layoutText(*font, "Q", 1, 0, 0, 0xFFFFFF);
    EXPECT_EQ(font->rasterisations, made + 1);
    EXPECT_LT(font->atlas.dirtyTop, font->atlas.dirtyBottom);
}

TEST(FontCache, GrowingAtlasKeepsEarlierGlyphs) {
    auto font = makeFont(40, 500, true);
    ASSERT_TRUE(font);
    const CachedGlyph* first = glyphFor(*font, U'記');
    ASSERT_TRUE(first && first->fill.w > 0);
    // Saves the glyph's texels one by one, since the atlas may be laid out anew when it grows.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < first->fill.h; ++y)
        for (int x = 0; x < first->fill.w; ++x)
            pixels.push_back(font->atlas.coverage[static_cast<std::size_t>(first->fill.y + y) * font->atlas.width +
                                               static_cast<std::size_t>(first->fill.x + x)]);
    const int generation = font->atlas.generation;
    // Six hundred kanji in a row, each with fill and outline at size 40, are enough to force
    // growth, which the generation check confirms.
    for (char32_t c = U'一'; c < U'一' + 600; ++c) glyphFor(*font, c);
    EXPECT_GT(font->atlas.generation, generation);

    const CachedGlyph* again = glyphFor(*font, U'記');
    // The same address must come back: entries may not move while others are added, because first
    // is still dereferenced below.
    EXPECT_EQ(again, first);
    std::size_t i = 0;
    // The index is computed again with the present atlas width. Growth may change the row length,
    // and an offset worked out earlier would then point at other texels.
    for (int y = 0; y < first->fill.h; ++y)
        for (int x = 0; x < first->fill.w; ++x)
            ASSERT_EQ(font->atlas.coverage[static_cast<std::size_t>(first->fill.y + y) * font->atlas.width +
                                        static_cast<std::size_t>(first->fill.x + x)],
                      pixels[i++]);
    // No two entries overlap.
    std::vector<AtlasRect> rects;
    // A width of 0 marks a glyph without pixels, or a missing outline, which takes no room in the
    // atlas and cannot overlap anything.
    for (const auto& [c, g] : font->glyphs) {
        if (g.fill.w) rects.push_back(g.fill);
        if (g.outline.w) rects.push_back(g.outline);
    }
    // Sorting by top edge lets the inner loop stop at the first rectangle that begins below the
    // current one: for y = 0 and h = 40, anything from y = 40 on is clear of it.
    std::sort(rects.begin(), rects.end(), [](const AtlasRect& a, const AtlasRect& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    for (std::size_t a = 0; a < rects.size(); ++a) {
        ASSERT_LE(rects[a].x + rects[a].w, font->atlas.width);
        ASSERT_LE(rects[a].y + rects[a].h, font->atlas.height);
        for (std::size_t b = a + 1; b < rects.size() && rects[b].y < rects[a].y + rects[a].h; ++b) {
            const bool apart = rects[a].x + rects[a].w <= rects[b].x || rects[b].x + rects[b].w <= rects[a].x ||
                               rects[a].y + rects[a].h <= rects[b].y;
            ASSERT_TRUE(apart);
        }
    }
}

TEST(FontWeight, HeavierThicknessGivesMoreInk) {
    auto regular = makeFont(20, 500, false);
    auto bold = makeFont(20, 1500, false);
    ASSERT_TRUE(regular && bold);
    for (char32_t c : {U'記', U'A', U'1'}) {
        const CachedGlyph* r = glyphFor(*regular, c);
        const CachedGlyph* b = glyphFor(*bold, c);
        ASSERT_TRUE(r && b);
        long inkR = 0, inkB = 0;
        // Each sum uses the row length of its own font's atlas, as the two atlases may have grown
        // to different widths.
        for (int y = 0; y < r->fill.h; ++y)
            for (int x = 0; x < r->fill.w; ++x)
                inkR += regular->atlas.coverage[static_cast<std::size_t>(r->fill.y + y) * regular->atlas.width +
                                             static_cast<std::size_t>(r->fill.x + x)];
        for (int y = 0; y < b->fill.h; ++y)
            for (int x = 0; x < b->fill.w; ++x)
                inkB += bold->atlas.coverage[static_cast<std::size_t>(b->fill.y + y) * bold->atlas.width +
                                          static_cast<std::size_t>(b->fill.x + x)];
        // Demands over a tenth more ink, so 5000 must become more than 5500. Multiplying before
        // dividing keeps the integer arithmetic from losing the tenth.
        EXPECT_GT(inkB, inkR * 11 / 10) << "U+" << std::hex << static_cast<unsigned>(c);
    }
}
