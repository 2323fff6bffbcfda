// The sound device opens on a thread of its own while the game starts; SDL
// may not start another subsystem meanwhile. The game controllers, opened
// once the title is on the screen, wait for that opening also when the game
// loads no sound at all (no DATA) and nothing else has waited for it.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/app.h"
#include "platform/kit.h"

namespace {

// Set by the test: the sound subsystem then takes its time to start, as
// SDL's ALSA driver can where there is no device.
std::atomic<bool> slowSound{false};
std::atomic<int> soundStarting{0};
std::atomic<int> padsOpened{0};
std::atomic<int> padsOpenedWhileSoundStarts{0};

}  // namespace

// In place of SDL's own, for the kit and SDL_mixer alike (the test program
// exports its symbols).
extern "C" int SDL_InitSubSystem(Uint32 flags) {
    using Init = int (*)(Uint32);
    static const Init real = reinterpret_cast<Init>(::dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
    if ((flags & SDL_INIT_GAMECONTROLLER) != 0) {
        ++padsOpened;
        if (soundStarting.load() > 0) ++padsOpenedWhileSoundStarts;
    }
    if ((flags & SDL_INIT_AUDIO) == 0) return real(flags);
    ++soundStarting;
    if (slowSound.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int result = real(flags);
    --soundStarting;
    return result;
}

TEST(SoundOpening, ControllersOpenOnlyOnceTheSoundDeviceHasOpened) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    char pattern[] = "/tmp/kestravon-sound-opening-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern, previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    setenv("KESTRAVON_NO_PACING", "1", 1);
    slowSound = true;
    GameSession session;
    AssetSet assets;
    startUp(session, assets);
    for (int i = 0; i < 10 && padsOpened.load() == 0; ++i)
        ASSERT_EQ(runFrame(session, assets), FrameResult::Continue);
    slowSound = false;
    EXPECT_EQ(padsOpened.load(), 1) << "the controllers never opened";
    EXPECT_EQ(padsOpenedWhileSoundStarts.load(), 0) << "the controllers opened while the sound device was opening";
    kit::shutdownKit();
    unsetenv("KESTRAVON_NO_PACING");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}
