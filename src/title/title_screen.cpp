#include <cmath>

#include "platform/kit.h"
#include "title/title.h"

namespace {

constexpr double kPi = 3.14159265358979;

}  // namespace

void titleStep(GameSession& s, const AssetSet& a) {
    s.titleFadeAlpha = s.titleFadeAlpha * 0.9;
    s.logoOffset = s.logoOffset * 0.93;
    s.promptOffset = s.promptOffset * 0.9;
    s.titleFrame = s.titleFrame + 1.0;

    // The background and the logo fade in together from black.
    kit::setBlendMode(kit::kBlendAdd, static_cast<int>(255.0 - s.titleFadeAlpha));
    kit::drawImageQuad(0, 0, 1200, 0, 1200, 600, 0, 600, a.titleBackImage, 1);
    kit::drawImageRotated(static_cast<int>(600.0 + s.logoOffset), 300, 1.0, 0.0,
                          a.titleLogoImage, 1, 0);

    // The chime belongs to the press that starts the game, not to a held key
    // or to a second press while the start is already under way.
    if (kit::keyDown(kit::kKeyEnter) == 1) {
        if (s.startRequested == 0) kit::playSound(a.startSound, kit::kPlayOnce, 1);
        s.startRequested = 1;
    }

    double rate = 5.0;
    if (s.startRequested == 1) {
        ++s.startDelayFrames;
        rate = 20.0;
    }
    const int blink = static_cast<int>(127.5 + 127.5 * std::sin(s.titleFrame * rate * kPi / 180.0));
    kit::setBlendMode(kit::kBlendAdd, blink);
    kit::drawImageRotated(static_cast<int>(600.0 + s.promptOffset - 20.0), 480, 0.5, 0.0,
                          a.enterPromptImage, 1, 0);
    kit::setBlendMode(kit::kBlendNone, 0);

    if (s.startRequested == 1 && s.startDelayFrames > 60) s.scene = kScenePlay;
}
