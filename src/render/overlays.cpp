/*
 * Shows the result of a failed or cleared stage, scores it, updates the records and handles the
 * keys that retry, go on or finish. While its flag is set, an overlay step runs once a frame: it
 * stores the stage score first, because the run total and the record check read it, then draws,
 * and reads the keys last. The retry and next-stage actions go through restartCountdown, which
 * clears the flags and so ends the overlay. Records are changed in SaveRecord in memory; nothing
 * here writes them out.
 */
#include <cmath>

#include "persist/persist.h"
#include "play/play.h"
#include "render/render.h"

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kLastStage = 3;

// "New record!!"
constexpr const char* kRecordText = "\x8b\x4c\x98\x5e\x8d\x58\x90\x56\x81\x49\x81\x49";

Colour white() { return kit::colourValue(255, 255, 255); }

double runTotal(const GameSession& session) {
    return ((session.stageScores[0] + session.stageScores[1]) + session.stageScores[2]) +
           session.stageScores[3];
}

// Blinking yellow record text; every text drawn advances the blink once.
void advanceRecordBlink(GameSession& session) { session.recordBlink += 1; }
void drawRecordText(const GameSession& session, int x, int y, int font) {
    // The angle advances 20 degrees per count, so the blink repeats after 18 counts.
    kit::setBlendMode(kit::kBlendAlpha,
                      static_cast<int>(std::cos(session.recordBlink * 20 * kPi / 180) * 250));
    kit::drawFormatText(x, y, kit::colourValue(255, 255, 0), font, "%s", kRecordText);
    kit::setBlendMode(kit::kBlendNone, 0);
}

// The darkening builds up while an overlay stays; the texts after it fade in
// with it until something sets another blend state.
void darken(GameSession& session) {
    // With overlayFade taking a tenth off after each frame, the level used here climbs 22.2, 42.2,
    // 60.2 and so on towards 222.2, which stays below the 255 of full black.
    session.overlayAlpha += 22.2222;
    kit::setBlendMode(kit::kBlendAlpha, static_cast<int>(session.overlayAlpha));
    kit::drawBox(0, 0, 1200, 600, kit::colourValue(0, 0, 0), 1);
}

// An equal score counts as a record too, and takes over the best distance.
void stageRecordCheck(GameSession& session, const AssetSet& assets) {
    const int s = session.stageIndex;
    // The first frame stores the score, so later frames compare equal and the record text stays up
    // for as long as the overlay does.
    if (session.stageScores[s] >= SaveRecord.stageHighScore[s]) {
        advanceRecordBlink(session);
        SaveRecord.stageHighScore[s] = session.stageScores[s];
        SaveRecord.stageBestDistance[s] = session.distance;
        drawRecordText(session, 750, 465, assets.font16);
    }
}

// Keeps the course as it is; a new one is generated only when going on to the next stage.
void retryAction(GameSession& session) { restartCountdown(session); }

void nextStageAction(GameSession& session) {
    const int s = session.stageIndex;
    restartCountdown(session);
    session.stageIndex = s + 1;
    generateCourse(session);
}

void finishAction(GameSession& session) {
    session.coinBonus = 0.0;
    session.gameOver = 0;
    session.stageClear = 0;
}

// Enter goes on to the next stage, or ends the run on the last one.
bool enterAction(GameSession& session) {
    // There is no latch for a held key: going on clears both flags, and that keeps the next frame
    // from skipping another stage.
    if (!kit::keyDown(kit::kKeyEnter)) return false;
    if (session.stageIndex < kLastStage) {
        nextStageAction(session);
        return false;
    }
    finishAction(session);
    return true;
}

void drawRunTotal(GameSession& session, const AssetSet& assets, int highScoreY) {
    const double t = runTotal(session);
    kit::drawFormatText(SaveRecord.textAnchor[0].x, 85, white(), assets.font40, "ALLSCORE:%.0f", t);
    // The total already includes the current stage, whose score the caller has just stored.
    if (t > SaveRecord.totalHighScore) SaveRecord.totalHighScore = t;
    kit::drawFormatText(SaveRecord.textAnchor[6].x, highScoreY, white(), assets.font40,
                        "HIGHSCORE:%.0f", SaveRecord.totalHighScore);
}

}  // namespace

// Both flags are cleared by every action, so only one overlay ever shows.
void restartCountdown(GameSession& session) {
    session.coinBonus = 0.0;
    session.gameOver = 0;
    session.stageClear = 0;
    session.running = 0;
    session.countdown = 3;
    // countdownStep lowers the number at each multiple of 60 frames, so starting from 0 gives the
    // 3 its full 60 frames and the whole countdown 180.
    session.countdownFrames = 0;
    // Must also zero the distance: stageEndTest runs after the failed overlay in the same frame,
    // and a distance still at the stage end would set stageClear again.
    resetAttempt(session);
}

bool failedOverlayStep(GameSession& session, const AssetSet& assets) {
    if (session.gameOver != 1) return false;
    const int s = session.stageIndex;
    // Lives play no part in a failed score. With stage index 2, distance 12000 and a bonus of 500,
    // it is 3 * 12000 + 500 = 36500.
    const double score = (s + 1) * session.distance + session.coinBonus;
    session.stageScores[s] = score;

    darken(session);
    if (s == kLastStage) {
        drawRunTotal(session, assets, 185);
        // drawRunTotal has already raised the record to a better total, so equality is what marks
        // a new record here.
        if (runTotal(session) >= SaveRecord.totalHighScore) {
            advanceRecordBlink(session);
            drawRecordText(session, 750, 170, assets.font40);
        }
    }
    kit::drawFormatText(SaveRecord.textAnchor[5].x, 480, white(), assets.font20b, "HIGHSCORE:%.0f",
                        SaveRecord.stageHighScore[s]);
    kit::drawFormatText(SaveRecord.textAnchor[7].x, 285, white(), assets.font20b, "SCORE:%.0f", score);
    kit::drawFormatText(SaveRecord.textAnchor[2].x, 380, white(), assets.font20b, "Shift To Return");
    if (s < kLastStage)
        kit::drawFormatText(SaveRecord.textAnchor[1].x, 350, white(), assets.font20a, "Enter To Next");
    else
        kit::drawFormatText(SaveRecord.textAnchor[3].x, 350, white(), assets.font20a,
                            "Enter To Finish");
    // Has to come before the keys are read, because a retry zeroes the distance that is saved with
    // the record.
    stageRecordCheck(session, assets);

    // Shift retries; Enter held as well then goes on in the same frame.
    if (kit::keyDown(kit::kKeyLeftShift) || kit::keyDown(kit::kKeyRightShift)) retryAction(session);
    return enterAction(session);
}

bool clearedOverlayStep(GameSession& session, const AssetSet& assets) {
    if (session.stageClear != 1) return false;
    const int s = session.stageIndex;
    const double shown = (s + 1) * session.distance + session.coinBonus;
    session.stageCleared[s] = 1;
    // The lives factor multiplies the distance points but not the coins: stage index 1, distance
    // 30000, two lives left and a bonus of 500 give 2 * 30000 * 3 + 500 = 180500.
    session.stageScores[s] =
        (s + 1) * session.distance * (session.lives + 1) + session.coinBonus;

    darken(session);
    if (s == kLastStage) drawRunTotal(session, assets, 115);
    kit::drawFormatText(SaveRecord.textAnchor[5].x, 480, white(), assets.font20b, "HIGHSCORE:%.0f",
                        SaveRecord.stageHighScore[s]);
    // "SCORE:<points> x <lives factor>"
    kit::drawFormatText(SaveRecord.textAnchor[7].x, 285, white(), assets.font20a,
                        "SCORE:%.0f\x81\x7e%d", shown, session.lives + 1);
    if (s < kLastStage)
        kit::drawFormatText(SaveRecord.textAnchor[1].x, 350, white(), assets.font20b, "Enter To Next");
    else
        kit::drawFormatText(SaveRecord.textAnchor[3].x, 350, white(), assets.font20a,
                            "Enter To Finish");

    // White flash that fades out as the darkening builds up.
    kit::setBlendMode(kit::kBlendAlpha, static_cast<int>(200 - session.overlayAlpha));
    // Starting from no darkening, the flash alpha is 177 in the first frame and drops below zero
    // in the 22nd, when overlayAlpha passes 200.
    kit::drawBox(0, 0, 1200, 600, white(), 1);
    kit::setBlendMode(kit::kBlendNone, 0);
    kit::drawFormatText(500, 185, white(), assets.font40, "CLEAR!!");
    stageRecordCheck(session, assets);

    return enterAction(session);
}

// Restarting does not reset the level, so an overlay that opens soon after another starts partly
// dark.
void overlayFade(GameSession& session) { session.overlayAlpha *= 0.9; }
