// Watching a run plays it back frame for frame: the same pictures and sounds
// as when it was played, from its own seed and save whatever the kit's, and
// nothing written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game_harness.h"
#include "program_run.h"
#include "runs/run_file.h"

namespace {

namespace fs = std::filesystem;

// What a frame shows and plays, call after call.
std::vector<std::string> pictureAndSound() {
    std::vector<std::string> out;
    for (const headless::Call& c : headless::calls()) {
        const std::string op = c.op;
        if (op == "drawFormatText" || op == "drawBox" || op == "playSound" || op == "drawModel" ||
            op == "setCameraPositionAndTarget" || op == "presentFrame") {
            std::string line = op + " " + c.text;
            for (int i = 0; i < c.argCount; ++i) {
                line += ' ';
                line += std::to_string(c.args[i]);
            }
            out.push_back(line);
        }
    }
    return out;
}

TEST(Watch, PlaysTheRunBackFrameForFrameAndWritesNothing) {
    headless::Options options;
    options.seed = 777;
    options.dateTime = DateTime{2027, 1, 1, 12, 0, 0};
    options.closeAt = 1500;
    GameHarness game(true, options);
    // Start, a few thrusts, the camera, a failed stage retried, on to stage 2.
    headless::setKeyScript({{1, 1, {kit::kKeyEnter}},
                            {260, 300, {kit::kKeySpace}},
                            {330, 331, {kit::kKeyV}},
                            {520, 522, {kit::kKeyLeftShift}},
                            {900, 960, {kit::kKeySpace}},
                            {1100, 1101, {kit::kKeyEnter}}});
    ASSERT_EQ(gameMain(), 0);
    const std::vector<std::string> played = pictureAndSound();

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kRunsFolderName)) names.push_back(e.path().string());
    ASSERT_EQ(names.size(), 1u);
    const std::vector<unsigned char> bytes = fileBytes(names[0].c_str());
    runs::RunFile run;
    std::string why;
    ASSERT_EQ(runs::readRunFile(bytes.data(), bytes.size(), run, why), runs::ReadStatus::Read) << why;
    const std::vector<unsigned char> save = fileBytes(kSaveFileName);
    const std::vector<unsigned char> board = fileBytes(kScoreBoardFileName);

    // Another process: fresh tables, a kit seeded from another clock, no keys.
    std::memset(&SaveRecord, 0, sizeof SaveRecord);
    std::memset(&CourseTable, 0, sizeof CourseTable);
    std::memset(&CoinTable, 0, sizeof CoinTable);
    std::memset(&TrailHistory, 0, sizeof TrailHistory);
    headless::Options watching;
    watching.seed = 1;
    watching.dateTime = options.dateTime;
    headless::reset(watching);
    EXPECT_EQ(watchMain(run), 0);
    const std::vector<std::string> watched = pictureAndSound();
    std::size_t same = 0;
    while (same < watched.size() && same < played.size() && watched[same] == played[same]) ++same;
    EXPECT_EQ(same, played.size()) << (same < played.size() ? played[same] : "") << " / "
                                   << (same < watched.size() ? watched[same] : "");
    EXPECT_EQ(watched.size(), played.size());
    EXPECT_TRUE(headless::callsOf("lockFile").empty());
    EXPECT_TRUE(headless::callsOf("writeWholeFile").empty());
    EXPECT_EQ(fileBytes(kSaveFileName), save);
    EXPECT_EQ(fileBytes(kScoreBoardFileName), board);
    EXPECT_EQ(std::distance(fs::directory_iterator(kRunsFolderName), fs::directory_iterator()), 1);
    const auto titles = headless::callsOf("setWindowText");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->text, "KESTRAVON watching the run of 2027-01-01T12:00:00");
}

}  // namespace
