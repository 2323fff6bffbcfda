/*
 * Checks where the play camera stands and looks in each of the three views, and where the stage
 * backdrop is placed. Each test runs frames through the InPlay fixture, which clears the recorded
 * calls first, and reads the placement back from the headless call log; state the test needs is
 * written straight into game.session. World y is the negated height, so height 120 appears as
 * -120. The opening frame of an attempt uses player x 0 and later ones use 300, so tests that
 * expect 300 run one frame first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game_harness.h"

namespace {

struct CameraCall {
    Vec3 position;
    Vec3 target;
};

// The one camera placement of the frame just run.
CameraCall cameraOfFrame() {
    const auto calls = headless::callsOf("setCameraPositionAndTarget");
    // EXPECT, not ASSERT: a fatal gtest assertion needs a function returning void. The empty check
    // below then keeps calls[0] valid.
    EXPECT_EQ(calls.size(), 1u);
    if (calls.empty()) return {};
    const headless::Call& c = *calls[0];
    return {Vec3{float(c.arg(0)), float(c.arg(1)), float(c.arg(2))},
            Vec3{float(c.arg(3)), float(c.arg(4)), float(c.arg(5))}};
}

void expectVec(const Vec3& v, float x, float y, float z, const char* what) {
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
}

using CameraTest = InPlay;

TEST_F(CameraTest, FirstPlayFrameLooksFromPlayerXZeroThenFromTheHead) {
    frame();
    CameraCall cam = cameraOfFrame();
    expectVec(cam.position, 0.0f, -300.0f, -300.0f, "first frame, chase, speed 0");
    expectVec(cam.target, 0.0f, 0.0f, 0.0f, "first frame target");
    frame();
    cam = cameraOfFrame();
    expectVec(cam.position, 300.0f, -300.0f, -300.0f, "second frame");
    expectVec(cam.target, 300.0f, 0.0f, 0.0f, "second frame target");
}

// V advances the view once per press; each view places the camera its own way.
TEST_F(CameraTest, ViewKeyCyclesThroughTheThreeViews) {
    frame();
    // During the countdown nothing moves, so these stay as set.
    game.session.height = 120.0;
    // Just under the divisor, so the lag is 4.9999995 / 5 * 200 = 199.99998 and the chase camera
    // stands at 100.00002, which a float still tells apart from 100.
    game.session.speed = 4.9999995;
    game.session.speedDivisor = 5.0;
    // The chase lag is worked out in double precision and narrowed at the end.
    const float chaseX = static_cast<float>(300.0 - 4.9999995 / 5.0 * 200.0);

    struct Step {
        bool vDown;
        int view;
    };
    // Holding V for three frames moves the view once, because the latch stays 1 until a frame
    // without V clears it. The views run 0, 1, 2 and back to 0.
    const Step steps[] = {{false, 0}, {true, 1}, {true, 1}, {true, 1}, {false, 1},
                          {true, 2},  {false, 2}, {false, 2}, {true, 0}, {true, 0},
                          {false, 0}, {true, 1}};
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        if (step.vDown)
            frame({kit::kKeyV});
        else
            frame();
        ASSERT_EQ(game.session.viewMode, step.view);
        EXPECT_EQ(game.session.viewKeyLatch, step.vDown ? 1 : 0);
        const CameraCall cam = cameraOfFrame();
        expectVec(cam.target, 300.0f, -120.0f, 0.0f, "target");
        switch (step.view) {
            case 0: expectVec(cam.position, chaseX, -300.0f, -300.0f, "chase"); break;
            case 1: expectVec(cam.position, 250.0f, -120.0f, 0.0f, "first person"); break;
            case 2: expectVec(cam.position, 300.0f, -120.0f, -500.0f, "side"); break;
        }
    }
    EXPECT_NE(chaseX, 100.0f);  // the lag really depends on the speed here
}

TEST_F(CameraTest, ViewSurvivesARetryAndUsesPlayerXZeroInItsFirstFrame) {
    frame();
    frame({kit::kKeyV});  // first person
    game.session.gameOver = 1;
    // Gives the reset something to undo: the camera's y is expected back at 0, not -50.
    game.session.height = 50.0;
    frame({kit::kKeyLeftShift});  // retry resets the attempt
    ASSERT_EQ(game.session.gameOver, 0);
    frame();
    EXPECT_EQ(game.session.viewMode, 1);
    const CameraCall cam = cameraOfFrame();
    // First person stands 50 behind the player, so x is 0 - 50 here, against 300 - 50 = 250 in
    // later frames.
    expectVec(cam.position, -50.0f, 0.0f, 0.0f, "first frame after the retry");
    expectVec(cam.target, 0.0f, 0.0f, 0.0f, "target after the retry");
}

TEST_F(CameraTest, BackdropOfTheStageStandsBehindTheCourseAtMinusDistance) {
    frame();
    const double distances[] = {0.0, 1234.56, 17000.25, 30000.0};
    for (int stage = 0; stage < 4; ++stage) {
        SCOPED_TRACE(stage);
        game.session.stageIndex = stage;
        game.session.distance = distances[stage];
        frame();
        // The backdrop is the first model of the frame, placed then drawn.
        const auto& calls = headless::calls();
        std::size_t i = 0;
        while (i < calls.size() && std::string(calls[i].op) != "setModelPosition") ++i;
        // Tests i + 1 because the call after the placement is read too, as the draw.
        ASSERT_LT(i + 1, calls.size());
        const headless::Call& place = calls[i];
        const headless::Call& draw = calls[i + 1];
        EXPECT_EQ(place.arg(0), game.assets.backModels[stage]);
        EXPECT_EQ(float(place.arg(1)), static_cast<float>(-distances[stage]));
        EXPECT_EQ(place.arg(2), 0.0);
        EXPECT_EQ(place.arg(3), 2000.0);
        EXPECT_STREQ(draw.op, "drawModel");
        EXPECT_EQ(draw.arg(0), game.assets.backModels[stage]);
        EXPECT_EQ(headless::handlePath(game.assets.backModels[stage]),
                  stage == 0 ? "DATA/back.mqo" : "DATA/back" + std::to_string(stage + 1) + ".mqo");
    }
}

}  // namespace
