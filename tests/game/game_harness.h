// Drives the real start-up and frame loop on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "persist/persist.h"
#include "platform/backends/headless/headless_kit.h"
#include "play/play.h"

// A new, empty folder under the system's temporary folder.
inline std::string makeTemporaryFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path dir = base / ("kestravon-test-" + std::to_string(entropy()));
        std::error_code ec;
        if (std::filesystem::create_directory(dir, ec)) return dir.string();
    }
    // Never hand back `base`: the harness removes its folder when done.
    throw std::runtime_error("cannot make a folder in " + base.string());
}

// Each test runs in a fresh working folder, optionally with a DATA folder of
// empty asset files (the headless kit hands out handles for files that exist).
class GameHarness {
public:
    explicit GameHarness(bool withData = true, headless::Options options = {}) {
        dir_ = makeTemporaryFolder();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        if (withData) writeDataFolder();
        headless::reset(options);
        // The tables are zero at program start; a test program starts many games.
        std::memset(&CourseTable, 0, sizeof CourseTable);
        std::memset(&CoinTable, 0, sizeof CoinTable);
        std::memset(&TrailHistory, 0, sizeof TrailHistory);
        std::memset(&SaveRecord, 0, sizeof SaveRecord);
    }
    ~GameHarness() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    static void writeDataFolder() {
        std::filesystem::create_directory("DATA");
        for (const char* name :
             {"block.mqo", "block2.mqo", "block3.mqo", "block4.mqo", "back.mqo", "back2.mqo",
              "back3.mqo", "back4.mqo", "coinlite.mqo", "ready.wav", "go.wav", "start.wav",
              "reflectable.wav", "getcoin.wav", "over.wav", "space1.wav", "space2.wav",
              "space3.wav", "space4.wav", "KESTRAVONTITLE.png", "titleback.jpg",
              "EnterToStart.png"}) {
            std::FILE* f = std::fopen((std::string("DATA/") + name).c_str(), "wb");
            if (f) std::fclose(f);
        }
    }

    void start() { startUp(session, assets); }

    // One loop iteration with these keys held (replacing the previous set).
    FrameResult frame(std::initializer_list<int> keys = {}) {
        headless::setKeys(keys);
        return runFrame(session, assets);
    }
    // n iterations with the same keys; stops early when the loop ends.
    FrameResult frames(int n, std::initializer_list<int> keys = {}) {
        FrameResult r = FrameResult::Continue;
        for (int i = 0; i < n && r == FrameResult::Continue; ++i) r = frame(keys);
        return r;
    }
    // Title frames until the play scene has begun (Enter in the first frame).
    void toPlay() {
        frame({kit::kKeyEnter});
        for (int i = 0; i < 200 && session.scene == kSceneTitle; ++i) frame();
    }
    void stop() { shutDown(session); }

    const std::string& dir() const { return dir_; }

    GameSession session;
    AssetSet assets;

private:
    std::string dir_;
    std::filesystem::path previous_;
};

// A game started and taken into the play scene. frame() runs one iteration
// and leaves only that iteration's kit calls recorded.
class InPlay : public ::testing::Test {
protected:
    void SetUp() override {
        game.start();
        game.toPlay();
    }
    FrameResult frame(std::initializer_list<int> keys = {}) {
        headless::clearCalls();
        return game.frame(keys);
    }
    GameHarness game;
};
