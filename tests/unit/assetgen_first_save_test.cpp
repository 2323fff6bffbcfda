#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "assetgen.h"
#include "persist/persist.h"
#include "platform/backends/linux/font_source.h"
#include "platform/gl/font_cache.h"

namespace {

SaveRecordData firstSave() {
    const std::vector<std::uint8_t> bytes = assetgen::firstSaveRecord();
    SaveRecordData record;
    EXPECT_EQ(bytes.size(), sizeof record);
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

}  // namespace

TEST(FirstSave, StartsWithNoScoresAndNoPlays) {
    const SaveRecordData r = firstSave();
    EXPECT_EQ(r.totalHighScore, 0.0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(r.stageHighScore[i], 0.0);
        EXPECT_EQ(r.stageBestDistance[i], 0.0);
    }
    EXPECT_EQ(r.playCount, 0);   // the first start counts as play 1
    for (const TextAnchor& a : r.textAnchor) EXPECT_EQ(a.y, 0);
    for (std::uint8_t b : r.padding) EXPECT_EQ(b, 0);
}

namespace {

// Where the ink of a text falls, laid out at x 0 in the game's face at one of
// its sizes (thickness as the game asks for it).
struct Ink {
    float left = 0, right = 0;
};

Ink inkOf(const char* text, int size, int thickness) {
    fonttext::FontSettings settings;
    settings.size = size;
    settings.weight = thickness * 100;
    settings.outlined = true;
    const auto font = fonttext::createFont("Meiryo UI", settings);
    Ink ink;
    if (!font) return ink;
    const int count = fonttext::layoutText(*font, text, std::strlen(text), 0, 0, 0xFFFFFF);
    for (int i = 0; i < count; ++i) {
        const float x = font->vertices[static_cast<std::size_t>(i)].x;
        ink.left = i == 0 ? x : std::min(ink.left, x);
        ink.right = i == 0 ? x : std::max(ink.right, x);
    }
    return ink;
}

bool gameFaceIsInstalled() {
    fonttext::FontChain chain;
    fonttext::FontRequest request;
    request.family = "Meiryo UI";
    if (!fonttext::matchFontChain(request, chain)) return false;
    const FT_Face face = fonttext::sourceFace(chain, 0);
    return face && face->family_name && std::string(face->family_name) == "IPAPGothic";
}

}  // namespace

TEST(FirstSave, ResultTextsStandCentredInTheWindow) {
    if (!gameFaceIsInstalled()) GTEST_SKIP() << "the anchors are set for IPAPGothic, the face the game gets on Linux";
    const SaveRecordData r = firstSave();
    struct Case {
        int anchor;
        const char* text;   // a typical text of that line
        int size, thickness;
    } cases[] = {
        {1, "Enter To Next", 20, 5},     {2, "Shift To Return", 20, 5}, {3, "Enter To Finish", 20, 5},
        {5, "HIGHSCORE:123456", 20, 5}, {7, "SCORE:123456", 20, 5},
    };
    for (const Case& c : cases) {
        const Ink ink = inkOf(c.text, c.size, c.thickness);
        EXPECT_NEAR(r.textAnchor[c.anchor].x + (ink.left + ink.right) / 2, 600.0f, 8.0f) << c.text;
    }
    // The run's total and its high score share a left edge; the high score
    // lines end before their record texts at x 750, even with seven digits.
    EXPECT_EQ(r.textAnchor[0].x, r.textAnchor[6].x);
    EXPECT_LT(r.textAnchor[6].x + inkOf("HIGHSCORE:1234567", 40, 15).right, 745.0f);
    EXPECT_LT(r.textAnchor[5].x + inkOf("HIGHSCORE:1234567", 20, 5).right, 745.0f);
    EXPECT_GT(r.textAnchor[0].x + inkOf("ALLSCORE:123456", 40, 15).left, 200.0f);
    // The HUD's stage high score stays at the left edge, under the score.
    EXPECT_EQ(r.textAnchor[4].x, 0);
}
