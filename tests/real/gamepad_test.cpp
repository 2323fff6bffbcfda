// A game controller plays the real game on the real backend: SDL's virtual
// joystick stands in for a pad plugged in during play, so no device is needed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/app.h"
#include "platform/kit.h"

namespace {

class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() { unplug(); }

    bool ready() const { return joystick_ != nullptr; }
    void set(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    void unplug() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(index_);
        joystick_ = nullptr;
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

class PadPlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        char pattern[] = "/tmp/kestravon-pad-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        // No DATA: the rules and keys run the same without models and sounds,
        // and the frames stay cheap.
        setenv("KESTRAVON_NO_PACING", "1", 1);
        session_ = GameSession{};
        startUp(session_, assets_);
    }
    void TearDown() override {
        kit::shutdownKit();
        unsetenv("KESTRAVON_NO_PACING");
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(runFrame(session_, assets_), FrameResult::Continue);
    }
    // One press of a button: down for a frame, then up for a frame.
    void press(VirtualPad& pad, SDL_GameControllerButton button) {
        pad.set(button, true);
        frames(1);
        pad.set(button, false);
        frames(1);
    }

    std::filesystem::path folder_, previous_;
    GameSession session_;
    AssetSet assets_;
};

TEST_F(PadPlay, APadPluggedInDuringPlayPlaysAStage) {
    frames(5);
    VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    frames(2);   // the kit takes the new pad from its event queue

    // Start starts the game from the title screen.
    press(pad, SDL_CONTROLLER_BUTTON_START);
    frames(70);
    ASSERT_EQ(session_.scene, kScenePlay);

    // Y cycles the camera view, once per press.
    pad.set(SDL_CONTROLLER_BUTTON_Y, true);
    frames(10);
    pad.set(SDL_CONTROLLER_BUTTON_Y, false);
    frames(1);
    EXPECT_EQ(session_.viewMode, 1);

    // Through the countdown, then A is the thrust: held, the trail climbs.
    while (!session_.running) frames(1);
    frames(10);
    const double falling = session_.verticalVelocity;
    ASSERT_GT(falling, 0.0);
    pad.set(SDL_CONTROLLER_BUTTON_A, true);
    frames(10);
    EXPECT_LT(session_.verticalVelocity, falling) << "holding A does not thrust";

    // Fly the stage on the pad alone, A keeping the trail in the middle of the
    // band, until a result overlay shows.
    for (int i = 0; i < 8000 && !session_.gameOver && !session_.stageClear; ++i) {
        pad.set(SDL_CONTROLLER_BUTTON_A, session_.height > 300.0);
        frames(1);
    }
    pad.set(SDL_CONTROLLER_BUTTON_A, false);
    ASSERT_TRUE(session_.gameOver || session_.stageClear) << "the stage never ended";
    EXPECT_GT(session_.distance, 600.0);

    if (session_.gameOver) {
        // B retries the failed stage.
        press(pad, SDL_CONTROLLER_BUTTON_B);
        EXPECT_EQ(session_.gameOver, 0);
        EXPECT_EQ(session_.stageIndex, 0);
        EXPECT_EQ(session_.running, 0);
    } else {
        // Start goes on to the next stage.
        press(pad, SDL_CONTROLLER_BUTTON_START);
        EXPECT_EQ(session_.stageIndex, 1);
    }

    // Back takes a screenshot.
    press(pad, SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(session_.screenshotCount, 1);
    EXPECT_TRUE(std::filesystem::exists(session_.screenshotName));

    // A pad unplugged with A held releases it.
    pad.set(SDL_CONTROLLER_BUTTON_A, true);
    frames(1);
    EXPECT_EQ(kit::keyDown(kit::kKeySpace), 1);
    pad.unplug();
    frames(1);
    EXPECT_EQ(kit::keyDown(kit::kKeySpace), 0);
}

}  // namespace
