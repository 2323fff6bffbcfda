#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/game.h"
#include "play/play.h"

// Every C++ heap allocation made in this test program is counted.
namespace {
std::atomic<long> allocationCount{0};
}

void* operator new(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// The real game on the real backend: once it has run a few hundred frames,
// a frame allocates nothing, whatever it draws (title, a stage-2 play frame
// with a block in every column, the result overlay, a screenshot flash).
TEST(GameOnRealKit, FramesAllocateNothingOnceWarm) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    char tmpl[] = "/tmp/kestravon-alloc-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(tmpl);
    std::filesystem::create_directory_symlink(KESTRAVON_DATA_DIR, "DATA");
    setenv("KESTRAVON_NO_PACING", "1", 1);

    static GameSession session;
    static AssetSet assets;
    session = GameSession{};
    startUp(session, assets);
    ASSERT_GE(assets.blockModels[1], 0) << "the generated DATA folder is needed";

    auto run = [&](int frames, auto prepare) {
        const long before = allocationCount.load();
        for (int i = 0; i < frames; ++i) {
            prepare();
            EXPECT_EQ(runFrame(session, assets), FrameResult::Continue);
        }
        return allocationCount.load() - before;
    };
    auto nothing = [] {};
    auto hover = [&] {
        session.height = 300.0;
        session.verticalVelocity = 0.0;
        session.gameOver = 0;
        session.stageClear = 0;
        session.lives = 2;
    };
    run(300, nothing);
    EXPECT_EQ(run(100, nothing), 0) << "title frames";

    session.scene = kScenePlay;
    session.stageIndex = 1;
    generateCourse(session);
    run(300, hover);
    EXPECT_EQ(run(100, hover), 0) << "stage-2 play frames";

    session.gameOver = 1;
    run(100, nothing);
    EXPECT_EQ(run(100, [&] { session.height = 300.0; session.verticalVelocity = 0.0; }), 0)
        << "failed-overlay frames";

    shutDown(session);
    unsetenv("KESTRAVON_NO_PACING");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(tmpl);
}
