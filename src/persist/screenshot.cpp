#include <cerrno>
#include <climits>
#include <cstring>

#include "persist/persist.h"
#include "platform/core/text_format.h"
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
        errno = 0;
        const int saved =
            kit::SaveDrawScreen(0, 0, 1200, 600, session.screenshotName, 0, 80, 1, -1);
        if (saved == 0) return true;
        if (saved != kit::kNameTaken) {
            // The folder takes no file at all, or this one could not be
            // written whole (a full disk): the player is told, below.
            session.screenshotError = errno != 0 ? errno : -1;
            return false;
        }
    }
    return false;
}

}  // namespace

void screenshotStep(GameSession& session, const AssetSet& assets) {
    if (actOncePerPress(kit::keyDown(kit::kKeyF1), session.screenshotKeyLatch)) {
        // The picture is taken before this frame's flash and notice are drawn.
        // Only a written file's name is shown, or the name that could not be
        // written, with why.
        session.screenshotError = 0;
        if (!saveToFirstFreeName(session) && session.screenshotError == 0)
            session.screenshotName[0] = '\0';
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
        const Colour white = kit::colourValue(255, 255, 255);
        if (session.screenshotError == 0)
            kit::drawFormatText(50, 550, white, assets.font20b, "%s", session.screenshotName);
        else
            kit::drawFormatText(50, 550, white, assets.font20b, "%s not saved: %s",
                                session.screenshotName,
                                session.screenshotError > 0
                                    ? std::strerror(session.screenshotError)
                                    : "the file could not be written");
        // The next frame starts in the flash state.
        kit::setBlendMode(kit::kBlendAdd, flash);
    }
}
