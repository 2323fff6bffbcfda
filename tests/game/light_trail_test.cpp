#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game_harness.h"
#include "render/render.h"

namespace {

struct Quad {
    Vec3 aMinus, bMinus, aPlus;   // the first triangle, as the kit received it
    int blendMode, blendParam;
};

// The ribbon quads drawn in the frame just run.
std::vector<Quad> ribbonOfFrame() {
    std::vector<Quad> quads;
    for (const headless::Call* c : headless::callsOf("drawPolygons3D")) {
        EXPECT_EQ(c->arg(0), 2);    // two triangles
        EXPECT_EQ(c->arg(1), -1);   // no texture
        EXPECT_EQ(c->arg(2), 1);    // transparency on
        quads.push_back({Vec3{float(c->arg(3)), float(c->arg(4)), float(c->arg(5))},
                         Vec3{float(c->arg(6)), float(c->arg(7)), float(c->arg(8))},
                         Vec3{float(c->arg(9)), float(c->arg(10)), float(c->arg(11))},
                         c->blendMode, c->blendParam});
    }
    return quads;
}

using LightTrailTest = InPlay;

TEST(RibbonQuad, FillsSixVerticesAsTwoTrianglesAndDrawsThem) {
    headless::reset();
    std::memset(ribbonVertices, 0, sizeof ribbonVertices);
    const Vec3 aMinus{1, 2, 3}, bMinus{4, 5, 6}, bPlus{7, 8, 9}, aPlus{10, 11, 12};
    const ColourRecord diffuse = kit::colourRecord(0, 255, 0, 200);
    drawRibbonQuad(aMinus, bMinus, bPlus, aPlus, diffuse, 200.9);

    const Vec3 order[6] = {aMinus, bMinus, aPlus, bMinus, aPlus, bPlus};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const RibbonVertex& v = ribbonVertices[i];
        EXPECT_EQ(v.position.x, order[i].x);
        EXPECT_EQ(v.position.y, order[i].y);
        EXPECT_EQ(v.position.z, order[i].z);
        EXPECT_EQ(v.normal.x, 0.0f);
        EXPECT_EQ(v.normal.y, 0.0f);
        EXPECT_EQ(v.normal.z, -1.0f);
        EXPECT_EQ((std::vector<int>{v.diffuse.r, v.diffuse.g, v.diffuse.b, v.diffuse.a}),
                  (std::vector<int>{0, 255, 0, 200}));
        // The specular alpha is truncated, not rounded.
        EXPECT_EQ((std::vector<int>{v.specular.r, v.specular.g, v.specular.b, v.specular.a}),
                  (std::vector<int>{255, 255, 255, 200}));
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.sv, 0.0f);
    }
    const auto draws = headless::callsOf("drawPolygons3D");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->arg(0), 2);
    EXPECT_EQ(draws[0]->arg(1), -1);
    EXPECT_EQ(draws[0]->arg(2), 1);
    EXPECT_EQ(draws[0]->arg(3), 1.0);   // first vertex handed over is A-
    EXPECT_EQ(draws[0]->arg(9), 10.0);  // third is A+
}

// Corners of every segment from a recorded path, for an upright ribbon and for
// one turned flat by a quarter turn.
TEST_F(LightTrailTest, SegmentsFanOutFromTheHeadAndTurnWithTheTwist) {
    frame();
    struct Case {
        double twist;
        bool flat;
    };
    for (const Case& tc : {Case{0.0, false}, Case{1.5707963267948966, true}}) {
        SCOPED_TRACE(tc.twist);
        game.session.frameIndex = 999;   // the frame drawn below is frame 1000
        game.session.distance = 250.0;
        game.session.twistAngle = tc.twist;
        game.session.twistSpeed = 0.0;
        auto pathX = [](int k) { return 1000.0 + 3.0 * k; };
        auto pathH = [](int k) { return double(k % 50) * 7.5; };
        for (int k = 699; k <= 999; ++k) trailRecord(k, pathX(k), pathH(k));
        frame();
        const std::vector<Quad> quads = ribbonOfFrame();
        ASSERT_EQ(quads.size(), 300u);
        for (int i = 0; i < 300; ++i) {
            const int a = 699 + i;
            const double w = 300 - i;
            const float x = static_cast<float>(pathX(a) - 250.0);
            const float y = static_cast<float>(-pathH(a));
            const Quad& q = quads[i];
            ASSERT_EQ(q.aMinus.x, x) << i;
            ASSERT_EQ(q.aPlus.x, x) << i;
            ASSERT_EQ(q.bMinus.x, static_cast<float>(pathX(a + 1) - 250.0)) << i;
            if (!tc.flat) {
                ASSERT_EQ(q.aMinus.y, static_cast<float>(-pathH(a) - w)) << i;
                ASSERT_EQ(q.aPlus.y, static_cast<float>(-pathH(a) + w)) << i;
                ASSERT_EQ(q.aMinus.z, 0.0f) << i;
                ASSERT_EQ(q.aPlus.z, 0.0f) << i;
            } else {
                ASSERT_NEAR(q.aMinus.y, y, 1e-4) << i;
                ASSERT_NEAR(q.aPlus.y, y, 1e-4) << i;
                ASSERT_EQ(q.aMinus.z, static_cast<float>(-w)) << i;
                ASSERT_EQ(q.aPlus.z, static_cast<float>(w)) << i;
            }
            ASSERT_EQ(q.blendMode, kit::kBlendAdd);
            ASSERT_EQ(q.blendParam, 230);
        }
        // The head is a point at the newest entry before this frame's own.
        const RibbonVertex* head = ribbonVertices;
        EXPECT_EQ(head[1].position.x, static_cast<float>(pathX(999) - 250.0));
        EXPECT_EQ(head[5].position.x, head[1].position.x);
        EXPECT_EQ(head[5].position.y, head[1].position.y);
        EXPECT_EQ(head[5].position.z, head[1].position.z);
        EXPECT_NEAR(head[5].position.y, -pathH(999), 1e-4);
        // The blend goes back to none after the ribbon, so the HUD is opaque.
        EXPECT_EQ(headless::callsOf("drawFormatText").back()->blendMode, kit::kBlendNone);
    }
}

// However the attempt began (program start, retry, next stage), the ribbon
// draws only segments between entries recorded since: none reaches back to an
// entry of an earlier attempt or one never written (those read as the origin
// and would fan the tail out across the picture), and each segment drawn is
// the one the whole ribbon has there, with its full width.
TEST_F(LightTrailTest, DrawsOnlyThePathRecordedSinceTheAttemptBegan) {
    enum class Start { Program, Retry, NextStage };
    for (Start start : {Start::Program, Start::Retry, Start::NextStage}) {
        SCOPED_TRACE(static_cast<int>(start));
        GameSession& s = game.session;
        if (start != Start::Program) {
            // Fly a path of the old attempt first, then end it on an overlay.
            s.gameOver = 0;
            s.running = 1;
            s.countdown = 0;
            for (int n = 0; n < 150; ++n) {
                s.height = 300.0 + 100.0 * std::sin(n * 0.1);
                s.verticalVelocity = 0.0;
                s.lives = 2;   // blocks may hit; the attempt goes on
                frame();
            }
            ASSERT_EQ(s.gameOver, 0);
            ASSERT_EQ(ribbonOfFrame().size(), 300u);
            s.gameOver = 1;
            frame({start == Start::Retry ? kit::kKeyLeftShift : kit::kKeyEnter});
            ASSERT_EQ(s.gameOver, 0);
            ASSERT_EQ(s.stageIndex, start == Start::NextStage ? 1 : 0);
        }
        const std::int32_t first = s.frameIndex + 1;   // the attempt's first entry
        for (int k = 1; k <= 320; ++k) {
            SCOPED_TRACE(k);
            if (k == 200) s.height = 150.0;   // a path that is not a straight line
            frame();
            const std::int32_t n = s.frameIndex;
            const std::vector<Quad> quads = ribbonOfFrame();
            const std::int32_t oldest = std::max(first, n - 301);
            ASSERT_EQ(static_cast<int>(quads.size()), std::max(0, n - 1 - oldest));
            for (std::size_t q = 0; q < quads.size(); ++q) {
                const std::int32_t a = oldest + static_cast<std::int32_t>(q);
                const double w = 300 - (a - (n - 301));
                ASSERT_TRUE(trailRecorded(a) && trailRecorded(a + 1));
                ASSERT_EQ(quads[q].aMinus.x, static_cast<float>(trailX(a) - s.distance)) << a;
                ASSERT_EQ(quads[q].bMinus.x, static_cast<float>(trailX(a + 1) - s.distance)) << a;
                ASSERT_EQ(quads[q].aMinus.y, static_cast<float>(-trailHeight(a) - w)) << a;
                ASSERT_EQ(quads[q].aPlus.y, static_cast<float>(-trailHeight(a) + w)) << a;
            }
            // Drawn or not, the HUD after the ribbon is opaque.
            ASSERT_EQ(headless::callsOf("drawFormatText").front()->blendMode, kit::kBlendNone);
        }
    }
}

// Recorded entries are known by their index, also once the ring has wrapped:
// a slot that holds another index, or one cleared by a reset, is not recorded.
TEST(TrailHistoryRecord, KnowsWhichEntriesWereRecordedSinceTheLastClear) {
    trailClear();
    EXPECT_FALSE(trailRecorded(0));
    EXPECT_FALSE(trailRecorded(-1));
    trailRecord(0, 0.0, 0.0);   // an entry at the origin is still an entry
    trailRecord(kTableCapacity + 5, 1.0, 2.0);
    EXPECT_TRUE(trailRecorded(0));
    EXPECT_TRUE(trailRecorded(kTableCapacity + 5));
    EXPECT_FALSE(trailRecorded(5));                       // same slot, older index
    EXPECT_FALSE(trailRecorded(2 * kTableCapacity + 5));  // same slot, never written
    EXPECT_FALSE(trailRecorded(1));
    trailRecord(-3, 1.0, 1.0);
    EXPECT_FALSE(trailRecorded(-3));
    trailClear();
    EXPECT_FALSE(trailRecorded(0));
    EXPECT_FALSE(trailRecorded(kTableCapacity + 5));
}

// After a hit the ribbon blinks with the invincibility timer, visible five
// frames of every twelve, and is additive again once the timer runs out.
TEST_F(LightTrailTest, BlinksWhileInvincible) {
    game.frames(301);   // a whole ribbon's worth of path
    game.session.invincible = 1;
    game.session.invincibleFrames = 0;
    const int cycle[12] = {220, 127, 0, 0, 0, 0, 0, 0, 0, 127, 220, 255};
    for (int f = 1; f <= 61; ++f) {
        SCOPED_TRACE(f);
        frame();
        const std::vector<Quad> quads = ribbonOfFrame();
        ASSERT_EQ(quads.size(), 300u);
        if (f <= 60) {
            EXPECT_EQ(quads.front().blendMode, kit::kBlendAlpha);
            EXPECT_EQ(quads.front().blendParam, cycle[(f - 1) % 12]);
            EXPECT_EQ(quads.back().blendParam, cycle[(f - 1) % 12]);
        } else {
            EXPECT_EQ(quads.front().blendMode, kit::kBlendAdd);
            EXPECT_EQ(quads.front().blendParam, 230);
        }
    }
    EXPECT_EQ(game.session.invincible, 0);
}

// Half-way through a blink cycle the cosine is -1: the game hands the kit the
// truncated -255 and the kit clamps it, so the ribbon is drawn with 0.
TEST_F(LightTrailTest, BlinkPassesTheTruncatedCosineToTheKit) {
    game.frames(301);
    game.session.invincible = 1;
    game.session.invincibleFrames = 5;   // the frame below counts 6: cos 180 degrees
    frame();
    const auto blends = headless::callsOf("setBlendMode");
    bool found = false;
    for (const headless::Call* c : blends)
        if (c->arg(0) == kit::kBlendAlpha && c->arg(1) == -255) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(ribbonOfFrame().front().blendParam, 0);
}

}  // namespace
