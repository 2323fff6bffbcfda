#include "app/app.h"
#include "persist/persist.h"
#include "platform/kit.h"
#include "play/play.h"
#include "render/render.h"
#include "title/title.h"

namespace {

// The play scene's frame. Simulation and drawing are interleaved, so the order
// of these steps is part of the rules.
bool playFrame(GameSession& s, const AssetSet& a, RaceGhost* ghost) {
    advanceFrameIndex(s);                      // 1
    scrollStep(s);                             // 2
    clearedHold(s);                            // 3
    viewKeyAndCamera(s);                       // 4
    drawBackdrop(s, a);                        // 5
    columnPass(s, a);                          // 6
    motionStep(s, a);                          // 7 (playerX = 300, then motion)
    bandLimits(s, a);                          // 8
    invincibilityTimer(s);                     // 9
    twistAndRecord(s);                         // 10
    drawLightTrail(s);                         // 11
    if (ghost) drawGhostTrail(s, *ghost);      // 11, a race: drawn, never read
    drawHud(s, a);                             // 12
    countdownStep(s, a);                       // 13
    if (failedOverlayStep(s, a)) return true;  // 14
    stageEndTest(s);                           // 15
    if (clearedOverlayStep(s, a)) return true; // 16
    overlayFade(s);                            // 17
    drawStageNumber(s, a);                     // 18
    return false;
}

// The game keys as this frame's steps will read them: the kit keeps them
// from its messages until the next frame's.
runs::KeyState readRunKeys() {
    runs::KeyState keys = 0;
    for (int i = 0; i < runs::kRunKeyCount; ++i) {
        if (kit::keyDown(runs::kRunKeys[i])) keys |= static_cast<runs::KeyState>(1u << i);
    }
    return keys;
}

}  // namespace

FrameResult runFrame(GameSession& session, const AssetSet& assets, runs::KeyRecorder* keys, RaceGhost* ghost) {
    if (kit::presentFrame() != 0) return FrameResult::Closed;
    if (kit::processMessages() != 0) return FrameResult::Closed;
    if (kit::clearDrawScreen() != 0) return FrameResult::Closed;
    if (keys != nullptr) keys->frame(readRunKeys());
    kit::setSoundVolume(assets.musicSound, 200);
    kit::readDateTime(&session.dateTime);

    if (session.scene == kSceneTitle) {
        titleStep(session, assets);
    } else if (playFrame(session, assets, ghost)) {
        return FrameResult::Finished;
    }
    screenshotStep(session, assets);
    return FrameResult::Continue;
}
