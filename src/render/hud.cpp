#include <climits>

#include "persist/persist.h"
#include "render/render.h"

namespace {

constexpr double kStageLength = 30000.0;

// x on the 350-pixel progress bar that starts at 450, truncated toward zero.
// The best distance comes from the save file as it stands, so the value may
// be anything; one that no int can hold gives INT_MIN (the mark is then far
// off screen) instead of an undefined conversion.
int barX(double distance, double offset) {
    const double x = distance / kStageLength * 350 + 450 + offset;
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT_MIN;
    return static_cast<int>(x);
}

}  // namespace

void drawHud(const GameSession& session, const AssetSet& assets) {
    const int s = session.stageIndex;

    kit::drawFormatText(250, 0, kit::colourValue(255, 255, 0), assets.font20a, "LIFE");
    for (int j = 0; j <= session.lives; ++j) {
        kit::drawFormatText(300 + 20 * j, 0, kit::colourValue(255, static_cast<int>(j * 85.0), 0),
                            assets.font20a, "\x81\x9a");  // black star
    }

    kit::drawFormatText(0, 0, kit::colourValue(0, 255, 255), assets.font20b, "SCORE:%.0f+%.0f",
                        (s + 1) * session.distance, session.coinBonus);

    const double d = session.distance;
    const double best = SaveRecord.stageBestDistance[s];
    kit::drawBox(450, 20, 800, 40, kit::colourValue(100, 100, 100), 1);
    kit::drawBox(450, 20, barX(d, 0), 40, kit::colourValue(255, 255, 0), 1);
    kit::drawBox(barX(d, -1), 20, barX(d, 1), 40, kit::colourValue(0, 255, 255), 1);
    kit::drawBox(barX(best, -1), 20, barX(best, 1), 40, kit::colourValue(255, 0, 0), 1);

    // "%.2f% clear" in full-width characters
    kit::drawFormatText(550, 19, kit::colourValue(255, 255, 255), assets.font20a,
                        "%.2f\x81\x93\x83\x4e\x83\x8a\x83\x41", d / kStageLength * 100);
    kit::drawFormatText(SaveRecord.textAnchor[4].x, 39, kit::colourValue(255, 255, 255),
                        assets.font20a, "HIGHSCORE:%.0f", SaveRecord.stageHighScore[s]);
}

void countdownStep(GameSession& session, const AssetSet& assets) {
    const int y = static_cast<int>(session.layoutHeight / 2 - 50);
    if (session.running == 0) {
        kit::drawFormatText(static_cast<int>(session.layoutWidth / 2 - 50), y,
                            kit::colourValue(255, 255, 255), assets.font40, "%d", session.countdown);
        ++session.countdownFrames;
        if (session.countdownFrames % 60 == 0) {
            --session.countdown;
            kit::playSound(assets.readySound, kit::kPlayOnce, 1);
        }
        if (session.countdown == 0) {
            session.running = 1;
            kit::playSound(assets.goSound, kit::kPlayOnce, 1);
        }
    } else {
        // "GO" stands on the course and scrolls away with it.
        kit::drawFormatText(static_cast<int>(session.layoutWidth / 2 - 50 - session.distance), y,
                            kit::colourValue(255, 255, 255), assets.font40, "GO");
    }
}

void drawStageNumber(const GameSession& session, const AssetSet& assets) {
    kit::drawFormatText(900, 20, kit::colourValue(255, 255, 255), assets.font40, "STAGE:%d",
                        session.stageIndex + 1);
}
