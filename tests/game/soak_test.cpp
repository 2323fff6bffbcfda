#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game_harness.h"

// A long session far past the trail's 99,999 entries, through retries and
// stage changes: after every reset the ribbon grows back from nothing over
// the new attempt's path only, and in every frame its head segment ends at
// the position recorded one frame before. Run under the sanitizers too, so any access outside the tables shows.
TEST(Soak, QuarterMillionPlayFramesThroughRetriesAndStageChanges) {
    headless::Options options;
    options.recordModelDraws = false;
    GameHarness game(true, options);
    game.start();
    game.toPlay();

    constexpr int kPlayFrames = 250000;
    int resets = 0, stageChanges = 0, overlayFrames = 0;
    std::int32_t attemptStart = 1;   // the first entry of the attempt
    double previousX = 0.0;
    bool useEnter = false;

    for (int n = 0; n < kPlayFrames; ++n) {
        // Each attempt: hold Space now and then so the player drifts, fail by
        // falling out of the band, then alternate retry and next stage (never
        // Enter on the last stage, which would end the run).
        const bool onOverlay = game.session.gameOver || game.session.stageClear;
        overlayFrames += onOverlay;
        int keys = 0;
        if (onOverlay && overlayFrames % 3 == 0) {
            keys = useEnter && game.session.stageIndex < 3 ? kit::kKeyEnter : kit::kKeyLeftShift;
        } else if (!onOverlay && (n / 7) % 5 == 0) {
            keys = kit::kKeySpace;
        }
        const int stageBefore = game.session.stageIndex;
        const bool wasReset = onOverlay && keys != 0;
        const bool wasCleared = game.session.stageClear;

        headless::clearCalls();
        FrameResult r = keys ? game.frame({keys}) : game.frame();
        ASSERT_EQ(r, FrameResult::Continue) << "frame " << n;

        // The ribbon reaches back over the path of this attempt only.
        const auto quads = headless::callsOf("drawPolygons3D");
        const std::int32_t oldest = std::max(attemptStart, game.session.frameIndex - 301);
        ASSERT_EQ(static_cast<int>(quads.size()), std::max(0, game.session.frameIndex - 1 - oldest))
            << "frame " << n;
        if (!quads.empty() && !wasReset && wasCleared == bool(game.session.stageClear)) {
            // Head segment: its newer end is the entry recorded last frame.
            // (Skipped where the distance changed after the ribbon was drawn:
            // a reset, or the clamp at the end of the stage.)
            const double expected = static_cast<float>(previousX - game.session.distance);
            ASSERT_EQ(quads.back()->arg(6), expected) << "frame " << n;
        }
        previousX = 300.0 + game.session.distance;

        if (wasReset && !game.session.gameOver && !game.session.stageClear) {
            ++resets;
            stageChanges += game.session.stageIndex != stageBefore;
            useEnter = !useEnter;
            attemptStart = game.session.frameIndex + 1;
            previousX = 0.0;
        }
    }
    EXPECT_GT(game.session.frameIndex, 2 * kTableCapacity);
    EXPECT_GT(resets, 100);
    EXPECT_EQ(stageChanges, 3);
    EXPECT_EQ(game.session.stageIndex, 3);
}
