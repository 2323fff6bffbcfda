/*
 * Plays the title screen frame by frame and checks the exact numbers of its fade, slides and
 * blink, and the delay between Enter and play. titleFrame runs one iteration, verifies the fixed
 * drawing order and arguments, and returns the values that change, so a test can collect them by
 * frame number. Those values depend on the frames run since the start, so each test begins with a
 * fresh harness and counts its frames from 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game_harness.h"

namespace {

// The drawing of one title frame: blend, background, logo, blend, prompt, blend.
struct TitleFrame {
    // The value -1 marks a field that was not read because the frame drew too little.
    int fade = -1;
    int logoX = -1;
    int blink = -1;
    int promptX = -1;
    int startSounds = 0;
};

bool is(const headless::Call& c, const char* op) { return std::strcmp(c.op, op) == 0; }

// Runs one loop iteration and reads the title step's calls back, checking
// their order and fixed arguments on the way.
TitleFrame titleFrame(GameHarness& game, std::initializer_list<int> keys = {}) {
    headless::clearCalls();
    game.frame(keys);
    const std::vector<headless::Call>& calls = headless::calls();
    std::vector<const headless::Call*> drawing;
    TitleFrame f;
    for (const headless::Call& c : calls) {
        // Only these three calls are kept, and the first six of them must be the title's; later
        // drawing in the same frame is ignored.
        if (is(c, "setBlendMode") || is(c, "drawImageQuad") || is(c, "drawImageRotated"))
            drawing.push_back(&c);
        if (is(c, "playSound") && c.arg(0) == game.assets.startSound) ++f.startSounds;
    }
    EXPECT_GE(drawing.size(), 6u);
    // Fatal assertions cannot be used in a function that returns a value, so the size is tested by
    // hand before six entries are indexed.
    if (drawing.size() < 6) return f;
    const headless::Call& fade = *drawing[0];
    const headless::Call& back = *drawing[1];
    const headless::Call& logo = *drawing[2];
    const headless::Call& blink = *drawing[3];
    const headless::Call& prompt = *drawing[4];
    const headless::Call& none = *drawing[5];

    EXPECT_TRUE(is(fade, "setBlendMode"));
    EXPECT_EQ(fade.arg(0), kit::kBlendAdd);
    EXPECT_TRUE(is(back, "drawImageQuad"));
    const double quad[10] = {0, 0, 1200, 0, 1200, 600, 0, 600,
                             double(game.assets.titleBackImage), 1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(back.arg(i), quad[i]) << "quad argument " << i;
    EXPECT_TRUE(is(logo, "drawImageRotated"));
    EXPECT_EQ(logo.arg(1), 300);
    EXPECT_EQ(logo.arg(2), 1.0);
    EXPECT_EQ(logo.arg(3), 0.0);
    EXPECT_EQ(logo.arg(4), game.assets.titleLogoImage);
    EXPECT_EQ(logo.arg(5), 1);
    EXPECT_EQ(logo.arg(6), 0);
    // The mode recorded with the draw itself shows that the blend set before the background still
    // applies to the logo.
    EXPECT_EQ(logo.blendMode, kit::kBlendAdd);
    EXPECT_TRUE(is(blink, "setBlendMode"));
    EXPECT_EQ(blink.arg(0), kit::kBlendAdd);
    EXPECT_TRUE(is(prompt, "drawImageRotated"));
    EXPECT_EQ(prompt.arg(1), 480);
    EXPECT_EQ(prompt.arg(2), 0.5);
    EXPECT_EQ(prompt.arg(3), 0.0);
    EXPECT_EQ(prompt.arg(4), game.assets.enterPromptImage);
    EXPECT_EQ(prompt.arg(5), 1);
    EXPECT_EQ(prompt.arg(6), 0);
    EXPECT_TRUE(is(none, "setBlendMode"));
    EXPECT_EQ(none.arg(0), kit::kBlendNone);
    EXPECT_EQ(none.arg(1), 0);

    f.fade = int(fade.arg(1));
    f.logoX = int(logo.arg(0));
    f.blink = int(blink.arg(1));
    f.promptX = int(prompt.arg(0));
    return f;
}

}  // namespace

TEST(TitleScreen, FadeSlidesAndSlowBlinkFrameByFrame) {
    GameHarness game;
    game.start();
    std::vector<TitleFrame> frames(1);   // 1-based
    for (int n = 1; n <= 400; ++n) frames.push_back(titleFrame(game));

    // Alpha starts at 255 and loses a tenth each frame; the fade is 255 minus alpha, cut to an
    // int, so 25.5 gives 25.
    EXPECT_EQ(frames[1].fade, 25);
    EXPECT_EQ(frames[1].logoX, 1251);
    EXPECT_EQ(frames[1].promptX, 1210);
    EXPECT_EQ(frames[1].blink, 138);

    // Fade-in: 254 from the 53rd frame, 255 only once 255 - alpha rounds to 255.
    EXPECT_EQ(frames[52].fade, 253);
    // After frame 52 alpha is about 1.06, so 253.94 is cut to 253; after frame 53 it is about 0.96
    // and gives 254. By frame 356 it is less than half the gap between doubles near 255, so the
    // subtraction yields 255 itself.
    for (int n = 53; n <= 355; ++n) ASSERT_EQ(frames[n].fade, 254) << "frame " << n;
    for (int n = 356; n <= 400; ++n) ASSERT_EQ(frames[n].fade, 255) << "frame " << n;
    for (int n = 2; n <= 400; ++n) ASSERT_GE(frames[n].fade, frames[n - 1].fade);

    // The logo settles at 600 in frame 91, the prompt at 580 in frame 63.
    EXPECT_EQ(frames[90].logoX, 601);
    // The checked positions fit 600 + 700 times 0.93^n, cut to an int: frame 90 gives 601.02 and
    // so 601, frame 91 gives 600.95 and so 600.
    for (int n = 91; n <= 400; ++n) ASSERT_EQ(frames[n].logoX, 600) << "frame " << n;
    EXPECT_EQ(frames[62].promptX, 581);
    for (int n = 63; n <= 400; ++n) ASSERT_EQ(frames[n].promptX, 580) << "frame " << n;

    // Slow blink: 5 degrees a frame, a period of 72 frames.
    const int blinkTable[][2] = {{1, 138}, {9, 217}, {18, 255}, {36, 127}, {54, 0},
                                 {72, 127}, {73, 138}, {90, 255}, {126, 0}};
    // The blink is 127.5 + 127.5 sin(5n degrees), cut to an int: frame 9 is at 45 degrees, where
    // 217.66 gives 217.
    for (const auto& row : blinkTable) EXPECT_EQ(frames[row[0]].blink, row[1]) << "frame " << row[0];

    EXPECT_EQ(game.session.scene, kSceneTitle);
    EXPECT_EQ(game.session.startRequested, 0);
    for (int n = 1; n <= 400; ++n) ASSERT_EQ(frames[n].startSounds, 0);
}

TEST(TitleScreen, EnterHeldFromTheFirstFrameStartsOnceAndSwitchesInThe61stFrame) {
    GameHarness game;
    game.start();
    std::vector<TitleFrame> frames(1);
    for (int n = 1; n <= 61; ++n) {
        ASSERT_EQ(game.session.scene, kSceneTitle) << "frame " << n;
        frames.push_back(titleFrame(game, {kit::kKeyEnter}));
    }
    // The fast rate is 20 degrees a frame, and 127.5 + 127.5 sin(20 degrees) is 171.1. Fade and
    // slides match an untouched first frame, so the press changes only the blink.
    EXPECT_EQ(frames[1].blink, 171);   // fast blink from the very frame of the press
    EXPECT_EQ(frames[1].fade, 25);
    EXPECT_EQ(frames[1].logoX, 1251);
    EXPECT_EQ(frames[1].promptX, 1210);
    EXPECT_EQ(frames[1].startSounds, 1);
    for (int n = 2; n <= 61; ++n) EXPECT_EQ(frames[n].startSounds, 0) << "frame " << n;

    // The press frame counts as the first of the 61. The last one is still drawn as a title frame,
    // and the scene changes within it.
    EXPECT_EQ(game.session.startDelayFrames, 61);
    EXPECT_EQ(game.session.scene, kScenePlay);
    EXPECT_EQ(game.session.frameIndex, 0);

    // The 62nd frame of the run is the first play frame: no title drawing.
    headless::clearCalls();
    game.frame({kit::kKeyEnter});
    EXPECT_EQ(game.session.frameIndex, 1);
    EXPECT_TRUE(headless::callsOf("drawImageQuad").empty());
    for (const auto* c : headless::callsOf("playSound")) EXPECT_NE(c->arg(0), game.assets.startSound);
}

TEST(TitleScreen, ASecondPressDuringTheStartDelayPlaysNoSecondChime) {
    GameHarness game;
    game.start();
    for (int n = 1; n <= 9; ++n) titleFrame(game);
    // The angle is the frame number times the rate, not a running sum. Adding 20 to the 45 degrees
    // reached by frame 9 would give 65 degrees and a blink of 243.
    const TitleFrame press = titleFrame(game, {kit::kKeyEnter});   // frame 10
    EXPECT_EQ(press.startSounds, 1);
    // Frame 10 with the fast rate: 127.5 + 127.5 sin(200 degrees).
    EXPECT_EQ(press.blink, 83);

    int chimes = 0;
    for (int n = 11; n <= 69; ++n) {
        // Two fresh presses fall inside the delay. If the one in frame 40 restarted it, the switch
        // would come in frame 100 instead of 70.
        const bool down = (n >= 20 && n <= 25) || n == 40;   // released, then pressed again
        const TitleFrame f = down ? titleFrame(game, {kit::kKeyEnter}) : titleFrame(game);
        chimes += f.startSounds;
        ASSERT_EQ(game.session.scene, kSceneTitle) << "frame " << n;
    }
    EXPECT_EQ(chimes, 0);
    titleFrame(game);   // frame 70: the 61st since the press
    EXPECT_EQ(game.session.scene, kScenePlay);
}

TEST(TitleScreen, ChimeIsPlayedOnceFromItsStart) {
    GameHarness game;
    game.start();
    headless::clearCalls();
    game.frame({kit::kKeyEnter});
    std::vector<const headless::Call*> chimes;
    for (const auto* c : headless::callsOf("playSound"))
        if (c->arg(0) == game.assets.startSound) chimes.push_back(c);
    ASSERT_EQ(chimes.size(), 1u);
    // A failed load would leave the handle at -1, and the filter above could then match another
    // sound that failed too, so a valid handle is required.
    EXPECT_GE(game.assets.startSound, 0);
    EXPECT_EQ(chimes[0]->arg(1), kit::kPlayOnce);
    EXPECT_EQ(chimes[0]->arg(2), 1);
}
