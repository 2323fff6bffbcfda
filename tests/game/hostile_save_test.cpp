// A save file is outside input: a damaged or hand-made one may hold any bytes.
// The whole run (title, every stage's countdown and failure, a retry, the
// overlays and the finish) goes through with such values, and the sanitizer
// run (undefined behaviour, float-to-int casts included) checks that no
// arithmetic of the game overflows on them. The file is written back as read.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "game_harness.h"

namespace {

struct Hostile {
    const char* name;
    double score;      // every high score and the run total
    double distance;   // every best distance
    std::int32_t anchor;
    std::int32_t playCount;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

SaveRecordData recordOf(const Hostile& h) {
    SaveRecordData r{};
    r.totalHighScore = h.score;
    for (int i = 0; i < 10; ++i) {
        r.stageHighScore[i] = h.score;
        r.stageBestDistance[i] = h.distance;
    }
    r.playCount = h.playCount;
    for (int i = 0; i < 8; ++i) r.textAnchor[i] = TextAnchor{i % 2 ? h.anchor : -h.anchor - 1, h.anchor};
    std::memset(r.padding, 0xAB, sizeof r.padding);
    return r;
}

std::vector<char> bytesOf(const SaveRecordData& r) {
    const char* p = reinterpret_cast<const char*>(&r);
    return std::vector<char>(p, p + sizeof r);
}

}  // namespace

TEST(HostileSave, AWholeRunPlaysOnAnyValuesAndWritesThemBack) {
    const Hostile cases[] = {
        {"largest", 1e308, 1e308, INT_MAX, INT_MAX},
        {"smallest", -1e308, -1e308, INT_MIN + 1, INT_MIN},
        {"not a number", kNaN, kNaN, 1 << 30, -1},
        {"infinite", kInf, -kInf, -(1 << 30), 0},
    };
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.name);
        GameHarness game;
        const SaveRecordData saved = recordOf(h);
        {
            std::ofstream out(kSaveFileName, std::ios::binary);
            const std::vector<char> bytes = bytesOf(saved);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        game.start();
        game.toPlay();
        ASSERT_EQ(game.session.scene, kScenePlay);

        // Each stage: nobody presses Space, so the trail falls out of the band
        // and the failed overlay shows with its anchored texts; the first stage
        // is retried once, then Enter goes on, and on the last stage finishes.
        bool retried = false;
        int overlays = 0;
        FrameResult result = FrameResult::Continue;
        for (int guard = 0; guard < 20000 && result == FrameResult::Continue; ++guard) {
            headless::clearCalls();
            if (!game.session.gameOver) {
                result = game.frame();
                continue;
            }
            // The overlay and its texts, a few frames long, placed at the
            // anchors as the file holds them.
            game.frames(5);
            ++overlays;
            bool sawAnchor = false;
            for (const headless::Call* call : headless::callsOf("drawFormatText"))
                if (call->arg(0) == static_cast<double>(saved.textAnchor[2].x)) sawAnchor = true;
            EXPECT_TRUE(sawAnchor) << "overlay " << overlays;
            if (!retried) {
                retried = true;
                result = game.frame({kit::kKeyLeftShift});
                EXPECT_EQ(game.session.gameOver, 0);
                EXPECT_EQ(game.session.stageIndex, 0);
            } else {
                result = game.frame({kit::kKeyEnter});
                game.frame();   // Enter is read as a level: let go of it
            }
        }
        ASSERT_EQ(result, FrameResult::Finished);
        EXPECT_EQ(game.session.stageIndex, 3);
        EXPECT_EQ(overlays, 5);

        game.stop();
        std::ifstream in(kSaveFileName, std::ios::binary);
        const std::vector<char> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(written.size(), sizeof(SaveRecordData));
        // Anchors, the unused entries and the padding come back byte for byte.
        EXPECT_EQ(std::memcmp(written.data() + 172, bytesOf(saved).data() + 172, 68), 0);
        EXPECT_EQ(std::memcmp(written.data() + 8 + 4 * 8, bytesOf(saved).data() + 8 + 4 * 8, 6 * 8), 0);
    }
}
