// Verifying runs: the golden runs keep verifying (a change to the rules that
// alters them must raise the rules version and remake them), an altered
// result or altered keys are found by the simulation, and runs verify side by
// side on several threads with the same verdicts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "runs/run_verify.h"

namespace {

std::vector<std::uint8_t> golden(const std::string& name) {
    std::ifstream in(std::string(KESTRAVON_GOLDEN_RUNS) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// A run changed and sealed again with a right checksum: only the simulation can tell.
std::vector<std::uint8_t> altered(const std::vector<std::uint8_t>& bytes, void (*change)(runs::RunFile&)) {
    runs::RunFile run;
    std::string why;
    EXPECT_EQ(runs::readRunFile(bytes.data(), bytes.size(), run, why), runs::ReadStatus::Read) << why;
    change(run);
    return runs::writeRunFile(run);
}

struct GoldenRun {
    const char* file;
    std::uint32_t frames;
    std::int32_t cleared[4];
    double total;
    const char* daily;
};
const GoldenRun kGoldenRuns[] = {
    {"four_stage_clear.krun", 20346, {1, 1, 1, 1}, 900000, ""},
    {"failed_stage.krun", 1656, {0, 0, 0, 0}, 5252, ""},
    {"daily.krun", 7000, {1, 0, 0, 0}, 94670, "2027-01-01"},
};

TEST(RunVerify, GoldenRunsVerify) {
    for (const GoldenRun& g : kGoldenRuns) {
        const std::vector<std::uint8_t> bytes = golden(g.file);
        runs::Verdict v;
        std::string why;
        ASSERT_EQ(runs::verifyRun(bytes.data(), bytes.size(), v, why), 0) << g.file << ": " << why;
        EXPECT_EQ(v.format, runs::kFormatVersion);
        EXPECT_EQ(v.rules, runs::kRulesVersion);
        EXPECT_EQ(v.frames, g.frames) << g.file;
        EXPECT_EQ(std::vector<std::int32_t>(v.stageCleared, v.stageCleared + 4),
                  std::vector<std::int32_t>(g.cleared, g.cleared + 4)) << g.file;
        EXPECT_EQ(v.total, g.total) << g.file;
        EXPECT_EQ(v.total, std::round(((v.stageScores[0] + v.stageScores[1]) + v.stageScores[2]) + v.stageScores[3]));
        EXPECT_EQ(v.daily, g.daily) << g.file;
        EXPECT_EQ(v.startedAt, "2027-01-01T18:30:05");
    }
}

TEST(RunVerify, AnAlteredResultIsFoundAndNamed) {
    const std::vector<std::uint8_t> bytes = golden("daily.krun");
    struct Case {
        const char* field;
        void (*change)(runs::RunFile&);
    };
    const Case cases[] = {
        {"stageScores[1]", [](runs::RunFile& r) { r.result.stageScores[1] += 1.0; }},
        {"stageCleared[1]", [](runs::RunFile& r) { r.result.stageCleared[1] = 1; }},
        {"total", [](runs::RunFile& r) { r.result.total = 1e6; }},
        {"digest", [](runs::RunFile& r) { r.result.digest ^= 1; }},
        // One frame less is another run, which ends elsewhere.
        {"digest", [](runs::RunFile& r) { r.result.frames = 6999; }},
        // The keys are the run: one Space press less, and the stage that was cleared fails.
        {"stageScores[0]", [](runs::RunFile& r) {
             r.changes.erase(r.changes.begin() + static_cast<long>(r.changes.size() / 4),
                             r.changes.begin() + static_cast<long>(r.changes.size() / 4) + 2);
         }},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bad = altered(bytes, c.change);
        runs::Verdict v;
        std::string why;
        EXPECT_EQ(runs::verifyRun(bad.data(), bad.size(), v, why), 1) << c.field;
        EXPECT_EQ(why.rfind(std::string(c.field) + " differs", 0), 0u) << c.field << ": " << why;
    }
    // A finished run is played no further than its finish.
    const std::vector<std::uint8_t> longer =
        altered(golden("four_stage_clear.krun"), [](runs::RunFile& r) { r.result.frames += 10; });
    runs::Verdict finished;
    std::string whyFinished;
    EXPECT_EQ(runs::verifyRun(longer.data(), longer.size(), finished, whyFinished), 1);
    EXPECT_EQ(whyFinished, "frames differs: the file says 20356, the run comes to 20346");

    // What the run really came to is handed back with the difference.
    const std::vector<std::uint8_t> bad = altered(bytes, cases[2].change);
    runs::Verdict v;
    std::string why;
    ASSERT_EQ(runs::verifyRun(bad.data(), bad.size(), v, why), 1);
    EXPECT_EQ(v.total, 94670);
    EXPECT_EQ(v.stageCleared[0], 1);
}

TEST(RunVerify, RefusesWhatIsNoRunOfTheseRules) {
    const std::vector<std::uint8_t> bytes = golden("failed_stage.krun");
    runs::Verdict v;
    std::string why;

    const std::vector<std::uint8_t> other =
        altered(bytes, [](runs::RunFile& r) { r.header.rules = runs::kRulesVersion + 6; });
    EXPECT_EQ(runs::verifyRun(other.data(), other.size(), v, why), 2);
    EXPECT_NE(why.find("rules version " + std::to_string(runs::kRulesVersion + 6)), std::string::npos) << why;
    EXPECT_NE(why.find("rules version " + std::to_string(runs::kRulesVersion) + ""), std::string::npos) << why;

    EXPECT_EQ(runs::verifyRun(nullptr, 0, v, why), 2);
    EXPECT_EQ(runs::verifyRun(bytes.data(), bytes.size() - 1, v, why), 2);

    // Any byte changed anywhere: refused or found different, never taken.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::vector<std::uint8_t> bad = bytes;
        bad[i] ^= 0x10;
        const int code = runs::verifyRun(bad.data(), bad.size(), v, why);
        EXPECT_TRUE(code == 1 || code == 2) << "byte " << i;
    }
}

TEST(RunVerify, RunsVerifiedSideBySideGetTheSameVerdicts) {
    std::vector<std::vector<std::uint8_t>> files;
    for (const GoldenRun& g : kGoldenRuns) files.push_back(golden(g.file));
    files.push_back(altered(files[2], [](runs::RunFile& r) { r.result.stageScores[0] = 1; }));
    const int expected[] = {0, 0, 0, 1};

    constexpr int kThreads = 6;
    std::vector<std::vector<runs::Verdict>> verdicts(kThreads);
    std::vector<std::vector<int>> codes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2; ++round) {
                for (std::size_t k = 0; k < files.size(); ++k) {
                    // Each thread starts at another file, so different runs overlap.
                    const std::size_t f = (k + static_cast<std::size_t>(t)) % files.size();
                    runs::Verdict v;
                    std::string why;
                    codes[t].push_back(runs::verifyRun(files[f].data(), files[f].size(), v, why));
                    verdicts[t].push_back(v);
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();

    for (int t = 0; t < kThreads; ++t) {
        for (std::size_t i = 0; i < codes[t].size(); ++i) {
            const std::size_t f = (i % files.size() + static_cast<std::size_t>(t)) % files.size();
            EXPECT_EQ(codes[t][i], expected[f]) << "thread " << t << " file " << f;
            const runs::Verdict& v = verdicts[t][i];
            EXPECT_EQ(v.frames, f < 3 ? kGoldenRuns[f].frames : kGoldenRuns[2].frames);
            EXPECT_EQ(v.total, f < 3 ? kGoldenRuns[f].total : kGoldenRuns[2].total) << "thread " << t;
        }
    }
}

}  // namespace
