#include <climits>

#include "persist/persist.h"
#include "platform/format.h"
#include "platform/kit.h"

namespace {

// Saves the picture under the first free number after the last one, so a new
// run never replaces an earlier run's pictures. Returns true when written.
bool saveToFirstFreeName(GameSession& session) {
    for (int tried = 0; tried < kScreenshotNamesPerCapture && session.screenshotCount < INT_MAX;
         ++tried) {
        session.screenshotCount += 1;
        formatText(session.screenshotName, sizeof session.screenshotName,
                   "KestravonSystemImage%d.bmp", session.screenshotCount);
        const int saved =
            kit::SaveDrawScreen(0, 0, 1200, 600, session.screenshotName, 0, 80, 1, -1);
        if (saved == 0) return true;
        if (saved != kit::kNameTaken) return false;   // the folder takes no file at all
    }
    return false;
}

}  // namespace

void screenshotStep(GameSession& session, const AssetSet& assets) {
    if (actOncePerPress(kit::keyDown(kit::kKeyF1), session.screenshotKeyLatch)) {
        // The picture is taken before this frame's flash and notice are drawn.
        // Only a written file's name is shown.
        if (!saveToFirstFreeName(session)) session.screenshotName[0] = '\0';
        session.screenshotFlash = 255.0;
    }

    session.screenshotFlash *= 0.9;
    const int flash = static_cast<int>(session.screenshotFlash);
    kit::setBlendMode(kit::kBlendAdd, flash);
    kit::drawBox(0, 0, 1200, 600, kit::colourValue(255, 255, 255), 1);

    // While the flash lasts, tell the player where the picture went: opaque
    // white text, whose black outline keeps it readable on the white flash.
    if (flash > 0 && session.screenshotName[0] != '\0') {
        kit::setBlendMode(kit::kBlendNone, 0);
        kit::drawFormatText(50, 550, kit::colourValue(255, 255, 255), assets.font20b, "%s",
                            session.screenshotName);
        // The next frame starts in the flash state.
        kit::setBlendMode(kit::kBlendAdd, flash);
    }
}
