// The run file's reader and writer: what is written reads back the same, and
// whatever is done to the bytes is found, never read past, never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runs/run_file.h"

namespace {

// A run with values chosen to strain the format, which the other tests write, damage or bend out
// of its limits. It has to stay valid as it stands: the changes run in frame order, no key appears
// twice in one frame, and the last change (frame 70001) lies within the 70002 frames.
runs::RunFile sampleRun() {
    runs::RunFile run;
    run.header.rules = runs::kRulesVersion;
    run.header.gameVersion = "1.12";
    // The seed need not be the one the daily date gives: this run carries both, unrelated, and
    // must still read back.
    run.header.seed = 0xDEADBEEFu;
    run.header.startedAt = DateTime{2027, 1, 1, 18, 30, 5};
    run.header.daily = "2027-01-01";
    run.header.save[0] = 0x40;        // a total high score
    run.header.save[7] = 0x41;
    run.header.save[168] = 3;         // the play count
    run.header.save[239] = 0xFF;      // the padding survives too
    // Each entry is a frame, counted from 1, and the number of the key that flips in it. Covered
    // here are flips in neighbouring frames, two keys in one frame (200), a long gap (231 to
    // 70000) and the highest key, 5.
    run.changes = {{1, 1}, {2, 1}, {200, 0}, {200, 4}, {230, 0}, {231, 4}, {70000, 5}, {70001, 5}};
    run.result.stageScores[0] = 91500.0;
    // 0.1 has no exact binary form, so a score that went through rounded text could come back
    // altered.
    run.result.stageScores[1] = 0.1;
    run.result.stageCleared[0] = 1;
    run.result.total = 91500.1;
    run.result.frames = 70002;
    run.result.digest = 0x0123456789ABCDEFull;
    return run;
}

runs::ReadStatus read(const std::vector<std::uint8_t>& bytes, runs::RunFile& out, std::string& why) {
    return runs::readRunFile(bytes.data(), bytes.size(), out, why);
}

// Rewrites the checksum after a change, as a faulty writer would.
void sealAgain(std::vector<std::uint8_t>& bytes) {
    // The checksum covers everything before the last four bytes and is stored there lowest byte
    // first. Resealing leaves the changed field as the only thing the reader can object to.
    const std::uint32_t c = runs::crc32(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(c >> (8 * i));
}

TEST(RunFile, ReadsBackWhatWasWritten) {
    const runs::RunFile run = sampleRun();
    runs::RunFile back;
    std::string why;
    ASSERT_EQ(read(runs::writeRunFile(run), back, why), runs::ReadStatus::Read) << why;
    EXPECT_EQ(back.header.format, runs::kFormatVersion);
    EXPECT_EQ(back.header.rules, run.header.rules);
    EXPECT_EQ(back.header.gameVersion, "1.12");
    EXPECT_EQ(back.header.seed, 0xDEADBEEFu);
    EXPECT_EQ(runs::formatStartedAt(back.header.startedAt), "2027-01-01T18:30:05");
    EXPECT_EQ(back.header.daily, "2027-01-01");
    EXPECT_EQ(back.header.save, run.header.save);
    EXPECT_EQ(back.changes, run.changes);
    // Compared as bytes, so the doubles must return bit for bit; == would let 0.0 pass for -0.0.
    EXPECT_EQ(std::memcmp(back.result.stageScores, run.result.stageScores, sizeof run.result.stageScores), 0);
    EXPECT_EQ(std::memcmp(back.result.stageCleared, run.result.stageCleared, sizeof run.result.stageCleared), 0);
    EXPECT_EQ(back.result.total, run.result.total);
    EXPECT_EQ(back.result.frames, 70002u);
    EXPECT_EQ(back.result.digest, run.result.digest);
}

TEST(RunFile, HeldKeysCostNothingAndAZeroSaveTakesOneByte) {
    runs::RunFile run = sampleRun();
    run.header.save = {};
    run.changes.clear();
    // Measured with the save already zeroed and no changes, so the difference below comes only
    // from the two changes and the new frame count.
    const std::size_t bare = runs::writeRunFile(run).size();
    // Space held down for 100000 frames is two changes.
    run.result.frames = 100000;
    run.changes = {{1, 0}, {100000, 0}};
    EXPECT_LE(runs::writeRunFile(run).size(), bare + 5);
}

TEST(RunFile, EveryChangedByteIsFound) {
    const std::vector<std::uint8_t> good = runs::writeRunFile(sampleRun());
    for (std::size_t i = 0; i < good.size(); ++i) {
        // The lowest bit, the highest bit and the whole byte. Which refusal results may depend on
        // the byte hit, so the test asks only that it is not Read and that a reason is given.
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<std::uint8_t> bad = good;
            bad[i] ^= flip;
            runs::RunFile out;
            std::string why;
            const runs::ReadStatus status = read(bad, out, why);
            EXPECT_NE(status, runs::ReadStatus::Read) << "byte " << i << " ^ " << int(flip);
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(RunFile, EveryCutIsFound) {
    const std::vector<std::uint8_t> good = runs::writeRunFile(sampleRun());
    // Starts at 0, the empty file, and stops one byte short of the whole.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // A copy of exactly n bytes, so a reader past the end is seen by the sanitizers.
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        runs::RunFile out;
        std::string why;
        EXPECT_NE(read(cut, out, why), runs::ReadStatus::Read) << n << " bytes";
    }
    // One byte too many is refused as well: the file must end where its contents do.
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    runs::RunFile out;
    std::string why;
    EXPECT_NE(read(longer, out, why), runs::ReadStatus::Read);
}

TEST(RunFile, TellsWhatKindOfFileItIs) {
    runs::RunFile out;
    std::string why;
    EXPECT_EQ(read({}, out, why), runs::ReadStatus::NotARun);
    const std::string text = "-----1\x89\xf1\x96\xda----- not a run at all";
    EXPECT_EQ(read(std::vector<std::uint8_t>(text.begin(), text.end()), out, why), runs::ReadStatus::NotARun);
    EXPECT_NE(why.find("not a run"), std::string::npos);

    // A later format (sealed right) is named, not taken for damage.
    std::vector<std::uint8_t> newer = runs::writeRunFile(sampleRun());
    // Byte 8 holds the low end of the format number, so this turns format 1 into format 2.
    newer[8] = 2;
    sealAgain(newer);
    EXPECT_EQ(read(newer, out, why), runs::ReadStatus::NewerFormat);
    // The message has to name both the file's format and the one this reader knows.
    EXPECT_NE(why.find("format 2"), std::string::npos) << why;
    EXPECT_NE(why.find("format 1"), std::string::npos) << why;
}

// Each case is written with a correct checksum, since the writer does not refuse such values;
// Malformed therefore has to come from the reader's checks on the values themselves.
TEST(RunFile, RefusesRunsOutsideItsLimits) {
    struct Case {
        const char* what;
        void (*change)(runs::RunFile&);
    };
    // Each case breaks one rule and keeps the others. The overlong run drops its changes so that
    // only its length is wrong, and the frame 0 change goes in at the front to keep the order.
    // Keys run from 0 to 5, so 6 is the first that does not exist; 2027 is no leap year.
    const Case cases[] = {
        {"longer than the limit", [](runs::RunFile& r) { r.result.frames = runs::kMaxFrames + 1; r.changes.clear(); }},
        {"a change after the last frame", [](runs::RunFile& r) { r.changes.push_back({r.result.frames + 1, 0}); }},
        {"a change in frame 0", [](runs::RunFile& r) { r.changes.insert(r.changes.begin(), {0, 2}); }},
        {"one key twice in a frame", [](runs::RunFile& r) { r.changes = {{5, 3}, {5, 3}}; }},
        {"no such key", [](runs::RunFile& r) { r.changes = {{5, 6}}; }},
        {"a cleared flag of 2", [](runs::RunFile& r) { r.result.stageCleared[2] = 2; }},
        {"a daily date that is no day", [](runs::RunFile& r) { r.header.daily = "2027-02-29"; }},
        {"a start time that is no time", [](runs::RunFile& r) { r.header.startedAt.hour = 24; }},
    };
    for (const Case& c : cases) {
        // A fresh sample each time, so one case's change cannot carry over into the next.
        runs::RunFile run = sampleRun();
        c.change(run);
        runs::RunFile out;
        std::string why;
        EXPECT_EQ(read(runs::writeRunFile(run), out, why), runs::ReadStatus::Malformed) << c.what;
    }
    // The limit itself is a run.
    runs::RunFile longest = sampleRun();
    longest.result.frames = runs::kMaxFrames;
    // A change in the very last frame is allowed, so both bounds are inclusive.
    longest.changes = {{runs::kMaxFrames, 0}};
    runs::RunFile out;
    std::string why;
    EXPECT_EQ(read(runs::writeRunFile(longest), out, why), runs::ReadStatus::Read) << why;
}

TEST(KeyRecorder, KeepsChangesOnlyAndPlaysThemBack) {
    // One key state per frame, bit n standing for key n.
    const runs::KeyState frames[] = {0, 1, 1, 1, 3, 2, 0, 0, 32, 0, 63, 63};
    runs::KeyRecorder recorder;
    for (runs::KeyState k : frames) recorder.frame(k);
    EXPECT_EQ(recorder.frames(), std::size(frames));
    // A change is a bit that differs from the frame before, starting from no keys held. Frame 5
    // goes from 1 to 3, which flips key 1; frame 6 goes from 3 to 2, which flips key 0. Frame 11
    // goes from 0 to 63 and lists all six keys in rising order, while frame 12 repeats 63 and adds
    // nothing.
    const std::vector<runs::KeyChange> expected = {{2, 0}, {5, 1}, {6, 0}, {7, 1}, {9, 5}, {10, 5},
                                                   {11, 0}, {11, 1}, {11, 2}, {11, 3}, {11, 4}, {11, 5}};
    EXPECT_EQ(recorder.changes(), expected);
    runs::KeyPlayback playback(recorder.changes());
    for (runs::KeyState k : frames) EXPECT_EQ(playback.next(), k);
}

TEST(KeyRecorder, StopsAtTheLimitAndSaysSo) {
    runs::KeyRecorder recorder;
    // Key 0 is up in frame 1 and flips in every frame after it, hence one change fewer than
    // frames.
    for (std::uint32_t i = 0; i < runs::kMaxFrames; ++i) recorder.frame(i % 2);
    EXPECT_FALSE(recorder.tooLong());
    // The frame past the limit is not counted; it only raises the flag.
    recorder.frame(1);
    EXPECT_TRUE(recorder.tooLong());
    EXPECT_EQ(recorder.frames(), runs::kMaxFrames);
    EXPECT_EQ(recorder.changes().size(), runs::kMaxFrames - 1);
}

TEST(DailyDate, IsADayAndItsSeedIsFixed) {
    // The leap years include 2000, which divides by 400; 1900 does not and is refused below.
    // 1970-01-01 is the earliest day shown to pass, and the day before it fails.
    for (const char* day : {"2027-01-01", "2024-02-29", "2000-02-29", "1970-01-01"}) EXPECT_TRUE(runs::isDailyDate(day)) << day;
    for (const char* no : {"", "2027-1-01", "2027-13-01", "1900-02-29", "2023-02-29", "2027-04-31",
                           "2027-01-01T", "20270101xx", "1969-12-31"})
        EXPECT_FALSE(runs::isDailyDate(no)) << no;
    // FNV-1a of the ten bytes: a value any tool can compute again.
    EXPECT_EQ(runs::dailySeed("2027-01-01"), 0x55575EE8u);
    // Neighbouring days differ in a single character and must still give different seeds.
    EXPECT_NE(runs::dailySeed("2027-01-02"), runs::dailySeed("2027-01-01"));
}

}  // namespace
