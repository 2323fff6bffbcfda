#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assetgen.h"
#include "persist/persist.h"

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

TEST(FirstSave, ResultTextsStandAroundTheMiddleOfTheWindow) {
    // Widths of the longest texts each anchor places, at about 10 px a
    // character for size 20 and 22 px for size 40.
    struct Case {
        int anchor;
        std::string longest;
        int charWidth;
    } cases[] = {
        {0, "ALLSCORE:1234567", 22}, {1, "Enter To Next", 10},        {2, "Shift To Return", 10},
        {3, "Enter To Finish", 10},  {5, "HIGHSCORE:123456", 10},     {6, "HIGHSCORE:1234567", 22},
        {7, "SCORE:123456x3", 10},
    };
    const SaveRecordData r = firstSave();
    for (const Case& c : cases) {
        const int width = static_cast<int>(c.longest.size()) * c.charWidth;
        const int centre = r.textAnchor[c.anchor].x + width / 2;
        EXPECT_NEAR(centre, 600, 80) << c.longest;
        EXPECT_LE(r.textAnchor[c.anchor].x + width, 1200) << c.longest;
    }
    // The high score lines end before their blinking record texts at x 750.
    EXPECT_LT(r.textAnchor[5].x + 17 * 10, 750);
    EXPECT_LT(r.textAnchor[6].x + 17 * 22, 750);
    // The HUD's stage high score stays at the left edge, under the score.
    EXPECT_EQ(r.textAnchor[4].x, 0);
}
