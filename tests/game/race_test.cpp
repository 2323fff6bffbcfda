// Racing a run: its ghost is drawn where its light was at the same frame of
// the same stage (of its last attempt there), and the race itself is exactly
// the game the same keys play without it.
#ifdef KESTRAVON_RACE

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_harness.h"
#include "program_run.h"
#include "runs/ghost_run.h"
#include "runs/run_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRacedCloseAt = 700;
constexpr int kRaceCloseAt = 1300;

// The raced run: the player falls out of the band, retries with Shift, taps a
// little, and closes the window during that second attempt at stage 1.
std::vector<headless::KeyHold> racedKeys() {
    return {{1, 1, {kit::kKeyEnter}}, {420, 425, {kit::kKeyLeftShift}}, {600, 640, {kit::kKeySpace}}};
}
// The race: the same keys, then on past the raced run's end: Enter on the
// failed screen of stage 1 takes it to stage 2, which the raced run never saw.
std::vector<headless::KeyHold> raceKeys() {
    std::vector<headless::KeyHold> keys = racedKeys();
    for (int f = 760; f < kRaceCloseAt; f += 40) keys.push_back({f, f + 1, {kit::kKeyEnter}});
    return keys;
}

headless::Options options(int closeAt) {
    headless::Options o;
    o.seed = 4242;
    o.dateTime = DateTime{2027, 5, 6, 7, 8, 9};
    o.closeAt = closeAt;
    o.recordModelDraws = false;
    return o;
}

std::vector<std::string> runNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kRunsFolderName, ec)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Plays the raced run in a folder of its own and reads its run file back.
runs::RunFile recordRacedRun() {
    GameHarness game(true, options(kRacedCloseAt));
    headless::setKeyScript(racedKeys());
    EXPECT_EQ(gameMain(), 0);
    const std::vector<std::string> names = runNames();
    runs::RunFile run;
    if (names.size() != 1u) {
        ADD_FAILURE() << "the raced run kept " << names.size() << " files";
        return run;
    }
    const std::vector<unsigned char> bytes = fileBytes(names[0].c_str());
    std::string why;
    EXPECT_EQ(runs::readRunFile(bytes.data(), bytes.size(), run, why), runs::ReadStatus::Read) << why;
    return run;
}

bool isGhostStart(const headless::Call& c) {
    return std::string(c.op) == "setDepthWrite" && c.arg(0) == 0.0;
}
bool isGhostEnd(const headless::Call& c) { return std::string(c.op) == "setDepthWrite" && c.arg(0) == 1.0; }

std::string describe(const headless::Call& c) {
    std::string line = c.op;
    line += ' ';
    line += c.text;
    line += ' ';
    line += std::to_string(c.blendMode);
    line += '/';
    line += std::to_string(c.blendParam);
    for (int i = 0; i < c.argCount; ++i) {
        line += ' ';
        line += std::to_string(c.args[i]);
    }
    return line;
}

// What a game showed, played and wrote, with the ghost's drawing taken out
// and counted apart.
struct Outcome {
    std::vector<std::string> calls;   // every call but the ghost's
    std::size_t ghostTriangles = 0;
    std::vector<unsigned char> save, board, runFile;
    std::string runName;
};

Outcome outcome() {
    Outcome o;
    bool inGhost = false;
    for (const headless::Call& c : headless::calls()) {
        // The start-up's own depth write comes before any ghost.
        if (isGhostStart(c)) inGhost = true;
        if (inGhost) {
            if (std::string(c.op) == "drawPolygons3D") o.ghostTriangles += static_cast<std::size_t>(c.arg(0));
            if (isGhostEnd(c)) inGhost = false;
            continue;
        }
        o.calls.push_back(describe(c));
    }
    o.save = fileBytes(kSaveFileName);
    o.board = fileBytes(kScoreBoardFileName);
    const std::vector<std::string> names = runNames();
    EXPECT_EQ(names.size(), 1u);
    if (!names.empty()) {
        o.runName = names[0];
        o.runFile = fileBytes(names[0].c_str());
    }
    return o;
}

TEST(Race, TheGhostIsOnlyDrawnTheGameIsTheSameKeysWithoutIt) {
    const runs::RunFile raced = recordRacedRun();
    ASSERT_GT(raced.result.frames, 0u);

    Outcome withGhost, without;
    {
        GameHarness game(true, options(kRaceCloseAt));
        headless::setKeyScript(raceKeys());
        ASSERT_EQ(raceMain(raced), 0);
        withGhost = outcome();
    }
    {
        GameHarness game(true, options(kRaceCloseAt));
        headless::setKeyScript(raceKeys());
        GameStart start;
        start.raced = &raced;
        ASSERT_EQ(gameMain(start), 0);
        without = outcome();
    }
    EXPECT_GT(withGhost.ghostTriangles, 1000u);
    EXPECT_EQ(without.ghostTriangles, 0u);
    // Same pictures and sounds around the ghost, same records, same run file.
    ASSERT_EQ(withGhost.calls.size(), without.calls.size());
    for (std::size_t i = 0; i < withGhost.calls.size(); ++i)
        ASSERT_EQ(withGhost.calls[i], without.calls[i]) << "call " << i;
    EXPECT_FALSE(withGhost.save.empty());
    EXPECT_EQ(withGhost.save, without.save);
    EXPECT_FALSE(withGhost.board.empty());
    EXPECT_EQ(withGhost.board, without.board);
    EXPECT_EQ(withGhost.runName, without.runName);
    EXPECT_EQ(withGhost.runFile, without.runFile);

    // The race's run is one of its own, on the raced run's courses.
    runs::RunFile race;
    std::string why;
    ASSERT_EQ(runs::readRunFile(withGhost.runFile.data(), withGhost.runFile.size(), race, why),
              runs::ReadStatus::Read)
        << why;
    EXPECT_EQ(race.header.seed, raced.header.seed);
    EXPECT_GT(race.result.frames, raced.result.frames);
#ifdef KESTRAVON_RACE_RUN_COPY
    // Kept where another build's replay tool verifies it (a test of its own).
    std::ofstream copy(KESTRAVON_RACE_RUN_COPY, std::ios::binary | std::ios::trunc);
    copy.write(reinterpret_cast<const char*>(withGhost.runFile.data()),
               static_cast<std::streamsize>(withGhost.runFile.size()));
    copy.close();
    EXPECT_TRUE(copy) << "cannot write " << KESTRAVON_RACE_RUN_COPY;
#endif
}

// One frame's ribbon quads: the first triangle of each, as the kit kept it.
struct FrameQuads {
    std::vector<std::string> player, ghost;
    bool ghostStateRight = true;   // drawn see-through, depth writes off, both restored after
};

FrameQuads quadsOfFrame() {
    FrameQuads q;
    const std::vector<headless::Call>& calls = headless::calls();
    bool inGhost = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const headless::Call& c = calls[i];
        if (isGhostStart(c)) inGhost = true;
        const bool quad = std::string(c.op) == "drawPolygons3D";
        if (quad) {
            std::string corners;
            for (int a = 3; a < c.argCount; ++a) {
                corners += std::to_string(c.args[a]);
                corners += ' ';
            }
            (inGhost ? q.ghost : q.player).push_back(corners);
            if (inGhost && (c.blendMode != kit::kBlendAlpha || c.blendParam <= 0 || c.blendParam >= 255))
                q.ghostStateRight = false;
        }
        if (inGhost && isGhostEnd(c)) {
            inGhost = false;
            if (i == 0 || std::string(calls[i - 1].op) != "setBlendMode" || calls[i - 1].arg(0) != kit::kBlendNone)
                q.ghostStateRight = false;
        }
    }
    if (inGhost) q.ghostStateRight = false;
    return q;
}

TEST(Race, TheGhostFliesTheRacedRunsLastAttemptAndNoStageItNeverReached) {
    const runs::RunFile raced = recordRacedRun();
    ASSERT_GT(raced.result.frames, 0u);
    RaceGhost ghost;
    simulateRaceGhost(&raced, &ghost);
    ASSERT_FALSE(ghost.stages[0].empty());
    for (int stage = 1; stage < 4; ++stage) EXPECT_TRUE(ghost.stages[stage].empty()) << stage;

    // The race, frame by frame through the real loop, with the raced run's keys.
    GameHarness game(true, options(kRaceCloseAt));
    headless::setKeyScript(raceKeys());
    GameSession session;
    AssetSet assets;
    StartFrom from;
    from.reseed = true;
    from.seed = raced.header.seed;
    ASSERT_EQ(startUp(session, assets, from), StartResult::Started);

    int attempts = 0;
    std::int32_t attemptStart = 0;
    int differentFromFirst = 0;
    int sameAsPlayer = 0, laterAttemptFrames = 0, secondStageFrames = 0;
    for (int frame = 1; frame < kRaceCloseAt; ++frame) {
        headless::clearCalls();
        ASSERT_EQ(runFrame(session, assets, nullptr, &ghost), FrameResult::Continue) << frame;
        if (session.scene != kScenePlay) continue;
        if (session.stageIndex == 0 && trailRecorded(session.frameIndex) && !trailRecorded(session.frameIndex - 1)) {
            ++attempts;
            attemptStart = session.frameIndex;
        }
        const FrameQuads q = quadsOfFrame();
        EXPECT_TRUE(q.ghostStateRight) << frame;
        if (session.stageIndex >= 1) {
            // A stage the raced run never reached has no ghost.
            ++secondStageFrames;
            EXPECT_TRUE(q.ghost.empty()) << frame;
        } else if (attempts == 2 && frame <= static_cast<int>(raced.result.frames)) {
            // The raced run's last attempt, flown with the same keys: the ghost
            // lies exactly on the player's trail, quad for quad.
            EXPECT_EQ(q.ghost, q.player) << frame;
            if (!q.player.empty()) {
                ++laterAttemptFrames;
                if (q.ghost == q.player) ++sameAsPlayer;
            }
        } else if (attempts == 2) {
            // Past the raced run's end the ghost is gone.
            EXPECT_TRUE(q.ghost.empty()) << frame;
        } else if (attempts == 1 && !q.player.empty()) {
            // The first attempt races the raced run's last one (not its own
            // first) for as long as that one lasted.
            const bool ghostStillFlies =
                session.frameIndex - attemptStart < static_cast<std::int32_t>(ghost.stages[0].size());
            EXPECT_EQ(q.ghost.empty(), !ghostStillFlies) << frame;
            if (ghostStillFlies && q.ghost != q.player) ++differentFromFirst;
        }
    }
    EXPECT_EQ(attempts, 2);
    EXPECT_GT(differentFromFirst, 50);
    EXPECT_GT(sameAsPlayer, 100);
    EXPECT_EQ(sameAsPlayer, laterAttemptFrames);
    EXPECT_GT(secondStageFrames, 100);
}

TEST(Race, ARacedDailyRunKeepsItsDateAndCourses) {
    const std::vector<unsigned char> bytes = fileBytes(KESTRAVON_GOLDEN_RUNS "/daily.krun");
    runs::RunFile daily;
    std::string why;
    ASSERT_EQ(runs::readRunFile(bytes.data(), bytes.size(), daily, why), runs::ReadStatus::Read) << why;
    ASSERT_EQ(daily.header.daily, "2027-01-01");

    GameHarness game(true, options(400));
    headless::setKeyScript({{1, 1, {kit::kKeyEnter}}});
    ASSERT_EQ(raceMain(daily), 0);
    const Outcome o = outcome();
    EXPECT_GT(o.ghostTriangles, 0u);
    runs::RunFile race;
    ASSERT_EQ(runs::readRunFile(o.runFile.data(), o.runFile.size(), race, why), runs::ReadStatus::Read) << why;
    EXPECT_EQ(race.header.daily, "2027-01-01");
    EXPECT_EQ(race.header.seed, daily.header.seed);
}

}  // namespace

#endif
