/*
 * Sets up a failed or cleared stage, runs single frames, and checks the overlay drawn on top, the
 * scores and records stored, and what the keys do next. Tests write the session and the global
 * SaveRecord directly, run a frame, then read the headless call log. That log is cut at the stage
 * number by playFrameCalls, and overlayTexts and screenBoxes filter what remains. State carries
 * over from frame to frame, so tests that loop over cases put back the fields the next case
 * depends on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_harness.h"

namespace {

// The stage record and the total record use this same string, so tests tell them apart by
// position: y 465 for the stage, y 170 for the total.
const char* const kRecord = "記録更新！！";

Colour rgb(int r, int g, int b) { return kit::colourValue(r, g, b); }

// A copy of one drawn text with the blend state it was drawn under, so it stays usable after the
// call log has moved on.
struct Text {
    std::string text;
    int x, y;
    Colour colour;
    int font;
    int blendMode, blendParam;
};

// Matches only a box with exactly these corners. The colour, argument 4, is not looked at, so the
// darkening and the flash both pass and screenBoxes has to separate them.
bool isScreenBox(const headless::Call& c) {
    return std::strcmp(c.op, "drawBox") == 0 && c.arg(0) == 0 && c.arg(1) == 0 &&
           c.arg(2) == 1200 && c.arg(3) == 600;
}

// Calls of the play frame just run, up to its stage number; the screenshot
// step's own full-screen flash box comes after it.
std::vector<const headless::Call*> playFrameCalls() {
    // The entries point into the call log and copy nothing, so use them before the log is cleared
    // for another frame.
    std::vector<const headless::Call*> out;
    for (const headless::Call& c : headless::calls()) {
        out.push_back(&c);
        // The push comes before this test, so the stage number itself is part of the result. A
        // frame that draws no stage number yields its whole log.
        if (std::strcmp(c.op, "drawFormatText") == 0 && c.text.rfind("STAGE:", 0) == 0) break;
    }
    return out;
}

// Texts drawn after the first full-screen box of the frame just run: the
// overlay's texts, then the stage number.
std::vector<Text> overlayTexts() {
    std::vector<Text> out;
    // Once raised, the flag stays up. Texts drawn under the overlay are left out, and everything
    // after the first full-screen box is kept, a second box or not.
    bool inOverlay = false;
    for (const headless::Call* c : playFrameCalls()) {
        if (isScreenBox(*c)) inOverlay = true;
        if (inOverlay && std::strcmp(c->op, "drawFormatText") == 0)
            out.push_back({c->text, int(c->arg(0)), int(c->arg(1)), Colour(c->arg(2)), int(c->arg(3)),
                           c->blendMode, c->blendParam});
    }
    return out;
}

// Compares the whole text and returns the first match in drawing order. The pointer refers into
// the given vector, so that vector must outlive it and stay unchanged.
const Text* findText(const std::vector<Text>& texts, const std::string& text) {
    for (const Text& t : texts)
        if (t.text == text) return &t;
    return nullptr;
}

int countText(const std::vector<Text>& texts, const std::string& text) {
    int n = 0;
    for (const Text& t : texts) n += t.text == text;
    return n;
}

// Full-screen boxes of the play frame: black darkening and white flash.
std::vector<const headless::Call*> screenBoxes(Colour colour) {
    std::vector<const headless::Call*> out;
    for (const headless::Call* c : playFrameCalls())
        if (isScreenBox(*c) && Colour(c->arg(4)) == colour) out.push_back(c);
    return out;
}

// The ASSERT leaves only this helper when the text is missing. It protects the reads below, and
// the calling test carries on with its next check.
void expectText(const Text* t, int x, int y, Colour colour, int font, const std::string& what) {
    ASSERT_NE(t, nullptr) << what;
    EXPECT_EQ(t->x, x) << what;
    EXPECT_EQ(t->y, y) << what;
    EXPECT_EQ(t->colour, colour) << what;
    EXPECT_EQ(t->font, font) << what;
}

// Puts the stage into a failed or cleared state by writing session fields, without playing up to
// it. The tests then call frame() to let the game react to that state.
class OverlayTest : public InPlay {
protected:
    // The anchors are written last, after the base set-up and one frame, so that neither can
    // replace them. Anchor k ends up at x = 100 + 10k, for example 170 for anchor 7.
    void SetUp() override {
        InPlay::SetUp();
        frame();
        // Distinct anchors show which text stands at which anchor.
        for (int k = 0; k < 8; ++k) SaveRecord.textAnchor[k].x = 100 + 10 * k;
    }
    // A failed stage, held still: the countdown keeps the course and the player
    // from moving, so only the overlay changes from frame to frame.
    void failAt(int stage, double distance, double coins) {
        game.session.stageIndex = stage;
        game.session.distance = distance;
        game.session.coinBonus = coins;
        game.session.gameOver = 1;
        game.session.lives = -1;
    }
    // Sets no flag itself and leaves gameOver as it is, so gameOver must be 0 beforehand. The
    // multiplier shown is lives + 1: two lives give ×3, none gives ×1.
    void clearAt(int stage, int lives, double coins) {
        game.session.stageIndex = stage;
        game.session.distance = 30000.0;   // the stage-end test raises stageClear
        game.session.coinBonus = coins;
        game.session.lives = lives;
    }
    int a(int k) const { return SaveRecord.textAnchor[k].x; }
};

TEST_F(OverlayTest, FailedOverlayDarkensAndShowsTheStageResult) {
    const AssetSet& as = game.assets;
    const Colour white = rgb(255, 255, 255);
    failAt(0, 12000.0, 500.0);
    frame();
    std::vector<Text> t = overlayTexts();
    // The high score line is drawn before the record check, so it shows the old one.
    expectText(findText(t, "HIGHSCORE:0"), a(5), 480, white, as.font20b, "stage high score");
    // A failed stage scores distance times stage number plus coins, without a lives factor: 12000
    // × 1 + 500 = 12500.
    expectText(findText(t, "SCORE:12500"), a(7), 285, white, as.font20b, "score");
    expectText(findText(t, "Shift To Return"), a(2), 380, white, as.font20b, "shift");
    expectText(findText(t, "Enter To Next"), a(1), 350, white, as.font20a, "enter");
    expectText(findText(t, kRecord), 750, 465, rgb(255, 255, 0), as.font16, "record");
    expectText(findText(t, "STAGE:1"), 900, 20, white, as.font40, "stage number");
    EXPECT_EQ(findText(t, "Enter To Finish"), nullptr);
    EXPECT_EQ(findText(t, "CLEAR!!"), nullptr);
    // The texts fade in with the darkening; the record text blinks on its own.
    EXPECT_EQ(findText(t, "SCORE:12500")->blendMode, kit::kBlendAlpha);
    // 22 is the first darkening step, the same value the dark box has in its first frame. The
    // record text has its own counter and starts at 234.
    EXPECT_EQ(findText(t, "SCORE:12500")->blendParam, 22);
    EXPECT_EQ(findText(t, kRecord)->blendParam, 234);
    EXPECT_EQ(findText(t, "STAGE:1")->blendMode, kit::kBlendNone);

    // Score, high score and best distance are all stored in the first overlay frame, before any
    // key is pressed.
    EXPECT_EQ(game.session.stageScores[0], 12500.0);
    EXPECT_EQ(SaveRecord.stageHighScore[0], 12500.0);
    EXPECT_EQ(SaveRecord.stageBestDistance[0], 12000.0);
    EXPECT_EQ(game.session.gameOver, 1);

    // The record was stored during the previous frame, so the high score line catches up one frame
    // late.
    frame();
    t = overlayTexts();
    EXPECT_NE(findText(t, "HIGHSCORE:12500"), nullptr);
}

TEST_F(OverlayTest, DarkeningBuildsUpFrameByFrame) {
    failAt(1, 3000.0, 0.0);
    // Opacity after frames one to six, in whole numbers. The steps shrink (20, 18, 16, 15, 13), so
    // the darkening eases towards its end value and does not grow evenly.
    const int want[] = {22, 42, 60, 76, 91, 104};
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        frame();
        const auto boxes = screenBoxes(rgb(0, 0, 0));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->blendMode, kit::kBlendAlpha);
        EXPECT_EQ(boxes[0]->blendParam, want[f]);
    }
}

TEST_F(OverlayTest, ClearedOverlayFlashesWhiteAndShowsTheMultipliedScore) {
    const AssetSet& as = game.assets;
    const Colour white = rgb(255, 255, 255);
    clearAt(0, 2, 0.0);
    // The flash fades as the darkening grows, and the two whole-number opacities add up to 199 in
    // each of these frames: 177 + 22, 157 + 42, 139 + 60, 123 + 76.
    const int flash[] = {177, 157, 139, 123};
    const int dark[] = {22, 42, 60, 76};
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        frame();
        ASSERT_EQ(game.session.stageClear, 1);
        const auto black = screenBoxes(rgb(0, 0, 0));
        const auto whiteBoxes = screenBoxes(white);
        ASSERT_EQ(black.size(), 1u);
        ASSERT_EQ(whiteBoxes.size(), 1u);
        EXPECT_EQ(black[0]->blendParam, dark[f]);
        EXPECT_EQ(whiteBoxes[0]->blendMode, kit::kBlendAlpha);
        EXPECT_EQ(whiteBoxes[0]->blendParam, flash[f]);
        const std::vector<Text> t = overlayTexts();
        // Stage 0 cleared with two lives scores 30000 × 3 = 90000. Frame 0 still shows the old
        // high score because that line is drawn before the record is stored.
        expectText(findText(t, "HIGHSCORE:" + std::string(f == 0 ? "0" : "90000")), a(5), 480,
                   white, as.font20b, "stage high score");
        // The fonts are swapped against the failed overlay: there the score uses font20b and the
        // Enter line font20a.
        expectText(findText(t, "SCORE:30000×3"), a(7), 285, white, as.font20a, "score");
        expectText(findText(t, "Enter To Next"), a(1), 350, white, as.font20b, "enter");
        expectText(findText(t, "CLEAR!!"), 500, 185, white, as.font40, "clear");
        // The headline is drawn opaque from the first frame, while the score fades in with the
        // dark box.
        EXPECT_EQ(findText(t, "CLEAR!!")->blendMode, kit::kBlendNone);
        EXPECT_EQ(findText(t, "SCORE:30000×3")->blendParam, dark[f]);
        EXPECT_EQ(findText(t, "Shift To Return"), nullptr);
        // From the second frame on the score equals the high score it has just set. A tie counts
        // as a record, which is what keeps this text on screen.
        EXPECT_EQ(countText(t, kRecord), 1);
    }
    EXPECT_EQ(game.session.stageScores[0], 90000.0);
    EXPECT_EQ(game.session.stageCleared[0], 1);
    EXPECT_EQ(SaveRecord.stageBestDistance[0], 30000.0);
    EXPECT_EQ(game.session.gameOver, 0);
}

// The coin part is not multiplied by the lives factor, although the text
// shows the sum times the factor.
TEST_F(OverlayTest, ClearedStageScores) {
    struct Case {
        int stage, lives;
        double coins, score;
        const char* text;
    };
    // The score is distance × stage number × (lives + 1) + coins. In the second row that is 60000
    // × 2 + 1000 = 121000, while the text shows 60000 + 1000 = 61000 before the ×2.
    const Case cases[] = {{3, 2, 0.0, 360000.0, "SCORE:120000×3"},
                          {1, 1, 1000.0, 121000.0, "SCORE:61000×2"},
                          {2, 0, 500.0, 90500.0, "SCORE:90500×1"}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.text);
        clearAt(tc.stage, tc.lives, tc.coins);
        frame();
        EXPECT_EQ(game.session.stageScores[tc.stage], tc.score);
        const std::vector<Text> t = overlayTexts();
        EXPECT_NE(findText(t, tc.text), nullptr);
        // The frame raised stageClear by itself. It is lowered here so that the next case has to
        // reach the stage end again.
        game.session.stageClear = 0;
        game.session.distance = 0.0;
    }
}

TEST_F(OverlayTest, LastStageClearedShowsTheRunTotalWithoutATotalRecordText) {
    const AssetSet& as = game.assets;
    const Colour white = rgb(255, 255, 255);
    // Quarters are exact in binary, so the stored total can be compared with ==. 6000.75 from
    // these three plus 120000 × 3 gives 366000.75, which is stored unrounded and displayed as
    // 366001.
    game.session.stageScores[0] = 1000.25;
    game.session.stageScores[1] = 2000.25;
    game.session.stageScores[2] = 3000.25;
    clearAt(3, 2, 0.0);
    frame();
    const std::vector<Text> t = overlayTexts();
    expectText(findText(t, "ALLSCORE:366001"), a(0), 85, white, as.font40, "total");
    // Unlike the stage high score, the total high score already shows the new value in the frame
    // that sets it.
    expectText(findText(t, "HIGHSCORE:366001"), a(6), 115, white, as.font40, "total high");
    expectText(findText(t, "Enter To Finish"), a(3), 350, white, as.font20a, "finish");
    EXPECT_EQ(SaveRecord.totalHighScore, 366000.75);
    EXPECT_EQ(countText(t, kRecord), 1);   // the stage record only
    EXPECT_EQ(findText(t, kRecord)->y, 465);
}

TEST_F(OverlayTest, LastStageFailedComparesTheRunTotal) {
    struct Case {
        double storedTotal;
        bool totalRecord;
        const char* highText;
    };
    // t = ((1000.25 + 2000.25) + 3000.25) + 4000 = 10000.75; equal counts as a record.
    const Case cases[] = {{0.0, true, "HIGHSCORE:10001"},
                          {10000.75, true, "HIGHSCORE:10001"},
                          {20000.0, false, "HIGHSCORE:20000"}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.storedTotal);
        SaveRecord.totalHighScore = tc.storedTotal;
        // A stage high score out of reach suppresses the stage's record text, so any record text
        // counted below belongs to the total.
        SaveRecord.stageHighScore[3] = 1e9;   // no stage record here
        game.session.recordBlink = 0.0;
        game.session.stageScores[0] = 1000.25;
        game.session.stageScores[1] = 2000.25;
        game.session.stageScores[2] = 3000.25;
        failAt(3, 1000.0, 0.0);
        frame();
        const std::vector<Text> t = overlayTexts();
        expectText(findText(t, "ALLSCORE:10001"), a(0), 85, rgb(255, 255, 255), game.assets.font40,
                   "total");
        expectText(findText(t, tc.highText), a(6), 185, rgb(255, 255, 255), game.assets.font40,
                   "total high");
        expectText(findText(t, "Enter To Finish"), a(3), 350, rgb(255, 255, 255),
                   game.assets.font20a, "finish");
        // The stored total keeps its fraction, and a higher stored total is left untouched.
        EXPECT_EQ(SaveRecord.totalHighScore, tc.totalRecord ? 10000.75 : 20000.0);
        EXPECT_EQ(countText(t, kRecord), tc.totalRecord ? 1 : 0);
        if (tc.totalRecord) {
            expectText(findText(t, kRecord), 750, 170, rgb(255, 255, 0), game.assets.font40,
                       "total record");
        }
        // Without a record text the stage number inherits the overlay's alpha.
        const Text* stage = findText(t, "STAGE:4");
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->blendMode, tc.totalRecord ? kit::kBlendNone : kit::kBlendAlpha);
        game.session.gameOver = 0;
    }
}

// Two record texts in one frame advance the blink twice.
TEST_F(OverlayTest, TwoRecordTextsBlinkTwiceAsFast) {
    failAt(3, 1000.0, 0.0);
    frame();
    const std::vector<Text> t = overlayTexts();
    ASSERT_EQ(countText(t, kRecord), 2);
    std::vector<const Text*> records;
    // Collected in drawing order: the total record comes first and takes blink step 1 (234), the
    // stage record follows and takes step 2 (191).
    for (const Text& x : t)
        if (x.text == kRecord) records.push_back(&x);
    EXPECT_EQ(records[0]->y, 170);
    EXPECT_EQ(records[0]->blendParam, 234);
    EXPECT_EQ(records[1]->y, 465);
    EXPECT_EQ(records[1]->blendParam, 191);
    EXPECT_EQ(game.session.recordBlink, 2.0);
}

TEST_F(OverlayTest, RecordTextBlinksWithAPeriodOfEighteen) {
    failAt(0, 5000.0, 0.0);
    // The values match 250 × cos(20° × n) for n = 1 to 18, cut to a whole number and held at 0
    // while the cosine is negative. For n = 2 that is 250 × 0.766 = 191.5, so 191. The text stays
    // up throughout because its score ties with the record it set.
    const int want[18] = {234, 191, 125, 43, 0, 0, 0, 0, 0, 0, 0, 0, 0, 43, 124, 191, 234, 250};
    for (int f = 0; f < 18; ++f) {
        frame();
        const std::vector<Text> t = overlayTexts();
        const Text* r = findText(t, kRecord);
        ASSERT_NE(r, nullptr) << f;
        EXPECT_EQ(r->blendMode, kit::kBlendAlpha) << f;
        EXPECT_EQ(r->blendParam, want[f]) << f;
    }
}

// An equal score is a record and takes the best distance; a lower one is not.
TEST_F(OverlayTest, StageRecordCheck) {
    struct Case {
        double stored;
        bool record;
    };
    // The score is 12000 × 1 + 500 = 12500, so the first case is a tie and the second misses by
    // half a point.
    for (const Case& tc : {Case{12500.0, true}, Case{12500.5, false}}) {
        SCOPED_TRACE(tc.stored);
        SaveRecord.stageHighScore[0] = tc.stored;
        SaveRecord.stageBestDistance[0] = 5000.0;
        // Restarts the fade, so that the second case also sees the first darkening step, 22, on
        // its stage number.
        game.session.overlayAlpha = 0.0;
        failAt(0, 12000.0, 500.0);
        frame();
        const std::vector<Text> t = overlayTexts();
        EXPECT_EQ(countText(t, kRecord), tc.record ? 1 : 0);
        EXPECT_EQ(SaveRecord.stageHighScore[0], tc.record ? 12500.0 : 12500.5);
        // The best distance follows the score record, not the distance itself: 12000 is farther
        // than 5000, yet it is not stored when the score falls short.
        EXPECT_EQ(SaveRecord.stageBestDistance[0], tc.record ? 12000.0 : 5000.0);
        const Text* stage = findText(t, "STAGE:1");
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->blendMode, tc.record ? kit::kBlendNone : kit::kBlendAlpha);
        if (!tc.record) {
            EXPECT_EQ(stage->blendParam, 22);
        }
        game.session.gameOver = 0;
    }
}

// What each key does on each overlay, and what every action resets.
TEST_F(OverlayTest, ActionsResetTheAttempt) {
    // Both raises gameOver and stageClear together, to show that one key press still moves by one
    // stage at most.
    enum Overlay { Failed, Cleared, Both };
    struct Case {
        const char* name;
        Overlay overlay;
        int stage;
        std::vector<int> keys;
        bool acts;
        int nextStage;
    };
    const Case cases[] = {
        {"shift retries", Failed, 0, {kit::kKeyLeftShift}, true, 0},
        {"right shift retries", Failed, 2, {kit::kKeyRightShift}, true, 2},
        {"enter goes on", Failed, 0, {kit::kKeyEnter}, true, 1},
        {"shift and enter: enter wins", Failed, 1, {kit::kKeyLeftShift, kit::kKeyEnter}, true, 2},
        {"no key waits", Failed, 0, {}, false, 0},
        {"shift does nothing when cleared", Cleared, 0, {kit::kKeyLeftShift}, false, 0},
        {"enter goes on when cleared", Cleared, 2, {kit::kKeyEnter}, true, 3},
        {"one step from both flags", Both, 0, {kit::kKeyEnter}, true, 1},
        {"retry clears both flags", Both, 1, {kit::kKeyLeftShift}, true, 1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        game.session.stageIndex = tc.stage;
        game.session.distance = tc.overlay == Failed ? 7000.0 : 30000.0;
        game.session.coinBonus = 1500.0;
        game.session.lives = tc.overlay == Cleared ? 1 : -1;
        game.session.gameOver = tc.overlay == Cleared ? 0 : 1;
        game.session.stageClear = tc.overlay == Both ? 1 : 0;
        game.session.running = 1;
        game.session.countdown = 0;
        game.session.countdownFrames = 180;
        // Outside the band keeps a failed stage failed; a cleared one is held at 0.
        game.session.height = tc.overlay == Cleared ? 100.0 : 700.0;
        game.session.verticalVelocity = 3.0;
        // A marker coin: an action must clear it, and waiting must leave it taken.
        CoinTable.taken[40] = 1.0;
        // A copy of the first course row serves as a fingerprint. It must change exactly when the
        // stage changes, so a retry plays the same course again.
        const std::vector<int> rowsBefore(CourseTable.row1, CourseTable.row1 + 1000);

        headless::setKeys(tc.keys);
        headless::clearCalls();
        ASSERT_EQ(runFrame(game.session, game.assets), FrameResult::Continue);
        // Read after the frame. An action has already set the distance and coins back to 0 by
        // then, so a nonzero score shows that scoring came before the reset.
        const double scoreShown = game.session.stageScores[tc.stage];
        EXPECT_NE(scoreShown, 0.0);   // the overlay ran and scored the stage

        EXPECT_EQ(game.session.stageIndex, tc.nextStage);
        const std::vector<int> rowsAfter(CourseTable.row1, CourseTable.row1 + 1000);
        EXPECT_EQ(rowsAfter != rowsBefore, tc.nextStage != tc.stage) << "new course";
        if (tc.acts) {
            EXPECT_EQ(game.session.gameOver, 0);
            EXPECT_EQ(game.session.stageClear, 0);
            EXPECT_EQ(game.session.running, 0);
            EXPECT_EQ(game.session.countdown, 3);
            EXPECT_EQ(game.session.countdownFrames, 0);
            EXPECT_EQ(game.session.coinBonus, 0.0);
            EXPECT_EQ(game.session.distance, 0.0);
            EXPECT_EQ(game.session.lives, 2);
            EXPECT_EQ(game.session.playerX, 0);
            EXPECT_EQ(game.session.height, 0.0);
            EXPECT_EQ(game.session.verticalVelocity, 0.0);
            EXPECT_EQ(game.session.speed, 0.0);
            EXPECT_EQ(CoinTable.taken[40], 0.0);
            EXPECT_EQ(trailX(game.session.frameIndex), 0.0);   // this frame's entry too
            // The stage's score stays until its next overlay rewrites it.
            EXPECT_EQ(game.session.stageScores[tc.stage], scoreShown);

            // The next frame starts the countdown afresh.
            headless::setKeys({});
            headless::clearCalls();
            runFrame(game.session, game.assets);
            EXPECT_TRUE(screenBoxes(rgb(0, 0, 0)).empty());
            bool three = false;
            for (const headless::Call* c : headless::callsOf("drawFormatText"))
                three = three || (c->text == "3" && c->arg(0) == 600 && c->arg(1) == 250);
            EXPECT_TRUE(three);
            EXPECT_EQ(headless::callsOf("setCameraPositionAndTarget")[0]->arg(0), 0.0);
            // The new attempt has no path yet: no ribbon at all.
            EXPECT_TRUE(headless::callsOf("drawPolygons3D").empty());
        } else {
            // Each waiting case began with one flag raised, and that flag has to survive the
            // frame.
            EXPECT_EQ(game.session.gameOver + game.session.stageClear, 1);
            EXPECT_EQ(game.session.running, 1);
            EXPECT_EQ(CoinTable.taken[40], 1.0);
        }
        // A waiting case leaves its flag up and the fade advanced, so both are put back for the
        // next case.
        game.session.gameOver = 0;
        game.session.stageClear = 0;
        game.session.overlayAlpha = 0.0;
    }
}

// A stage that fails in the frame it reaches the end shows the failed overlay only.
TEST_F(OverlayTest, FailingAtTheEndShowsOnlyTheFailedOverlay) {
    // The distance would also satisfy the stage-end test, but gameOver is already set and takes
    // precedence. The score is the plain failed one, 30000 × 1.
    failAt(0, 30000.0, 0.0);
    for (int f = 0; f < 3; ++f) {
        frame();
        EXPECT_EQ(game.session.stageClear, 0);
        EXPECT_EQ(screenBoxes(rgb(0, 0, 0)).size(), 1u);
        EXPECT_TRUE(screenBoxes(rgb(255, 255, 255)).empty());
        EXPECT_EQ(game.session.stageScores[0], 30000.0);
    }
}

TEST_F(OverlayTest, FinishLeavesTheLoopAtOnce) {
    struct Case {
        const char* name;
        bool failed;
    };
    for (const Case& tc : {Case{"failed", true}, Case{"cleared", false}}) {
        SCOPED_TRACE(tc.name);
        // Finishing ends the run, so each case gets a harness of its own and leaves the fixture's
        // game alone.
        GameHarness other;
        other.start();
        other.toPlay();
        other.frame();
        if (tc.failed) {
            other.session.stageIndex = 3;
            other.session.distance = 8000.0;
            other.session.gameOver = 1;
        } else {
            other.session.stageIndex = 3;
            other.session.distance = 30000.0;
        }
        other.session.coinBonus = 2000.0;
        headless::clearCalls();
        // F1 is held along with Enter to show that finishing returns before the stage number and
        // the screenshot step, although the frame is still presented once.
        EXPECT_EQ(other.frame({kit::kKeyEnter, kit::kKeyF1}), FrameResult::Finished);
        EXPECT_EQ(other.session.coinBonus, 0.0);
        // Failed gives 4 × 8000 + 2000 = 34000 and cleared gives 4 × 30000 × 3 + 2000 = 362000.
        // The factor 3 relies on a new game starting with two lives, as lives is not set here.
        EXPECT_EQ(other.session.stageScores[3], tc.failed ? 4 * 8000.0 + 2000.0 : 4 * 30000.0 * 3 + 2000.0);
        bool stageNumber = false;
        for (const headless::Call* c : headless::callsOf("drawFormatText"))
            stageNumber = stageNumber || c->text.rfind("STAGE:", 0) == 0;
        EXPECT_FALSE(stageNumber);
        EXPECT_TRUE(headless::callsOf("SaveDrawScreen").empty());
        EXPECT_NE(headless::blendMode(), kit::kBlendAdd);   // the screenshot step did not run
        EXPECT_TRUE(headless::callsOf("presentFrame").size() == 1u);
    }
}

// Enter held from the title on: every stage fails by falling out of the band,
// its overlay moves straight on, and the last one ends the run.
TEST(FullRun, FourFailedStagesEndTheLoopByThemselves) {
    headless::Options options;
    options.recordModelDraws = false;
    GameHarness game(true, options);
    game.start();
    game.toPlay();
    int stagesSeen[4] = {};
    FrameResult r = FrameResult::Continue;
    int frames = 0;
    // The frame limit only stops a run that never finishes. Such a run then fails the Finished
    // check below.
    for (; frames < 4000 && r == FrameResult::Continue; ++frames) {
        headless::clearCalls();
        r = game.frame({kit::kKeyEnter});
        stagesSeen[game.session.stageIndex] = 1;
    }
    ASSERT_EQ(r, FrameResult::Finished);
    EXPECT_EQ(game.session.stageIndex, 3);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(stagesSeen[s], 1) << s;
        EXPECT_GT(game.session.stageScores[s], 0.0) << s;
        EXPECT_EQ(game.session.stageCleared[s], 0) << s;
        EXPECT_EQ(SaveRecord.stageHighScore[s], game.session.stageScores[s]) << s;
    }
    // Compared with ==, so the scores must be added in the same order as in the game: another
    // order can round differently in the last bit.
    const double t = ((game.session.stageScores[0] + game.session.stageScores[1]) +
                      game.session.stageScores[2]) +
                     game.session.stageScores[3];
    EXPECT_EQ(SaveRecord.totalHighScore, t);
    // Four countdowns of 180 frames plus four falls: well under the guard.
    EXPECT_LT(frames, 4 * 300);
}

}  // namespace
