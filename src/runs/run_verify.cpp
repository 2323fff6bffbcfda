/*
 * Checks a run by playing it again and comparing the outcome with the result stored in its file.
 * verifyRun reads the file, refuses other rules versions, feeds the recorded keys to a Simulation
 * frame by frame, and lets firstDifference name the first field that disagrees. Doubles are
 * compared bit by bit, so no rounding difference is tolerated.
 */
#include "runs/run_verify.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runs/simulation.h"

namespace runs {

namespace {

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN with the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Seventeen significant digits are enough to tell any two finite doubles apart, so a reported
// difference shows in the text.
std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The first field of the footer that the simulation does not come to; empty when none.
std::string firstDifference(const RunResult& file, const RunResult& run) {
    auto differs = [](const std::string& field, const std::string& said, const std::string& got) {
        return field + " differs: the file says " + said + ", the run comes to " + got;
    };
    // The digest is compared last, so a wrong frame count or score is named before the less
    // telling hash.
    if (file.frames != run.frames)
        return differs("frames", std::to_string(file.frames), std::to_string(run.frames));
    for (int i = 0; i < 4; ++i) {
        if (!sameBits(file.stageScores[i], run.stageScores[i]))
            return differs("stageScores[" + std::to_string(i) + "]", number(file.stageScores[i]),
                           number(run.stageScores[i]));
    }
    for (int i = 0; i < 4; ++i) {
        if (file.stageCleared[i] != run.stageCleared[i])
            return differs("stageCleared[" + std::to_string(i) + "]", std::to_string(file.stageCleared[i]),
                           std::to_string(run.stageCleared[i]));
    }
    if (!sameBits(file.total, run.total)) return differs("total", number(file.total), number(run.total));
    if (file.digest != run.digest) {
        char said[32], got[32];
        std::snprintf(said, sizeof said, "%016llx", static_cast<unsigned long long>(file.digest));
        std::snprintf(got, sizeof got, "%016llx", static_cast<unsigned long long>(run.digest));
        return differs("digest", said, got);
    }
    return {};
}

}  // namespace

int verifyRun(const std::uint8_t* bytes, std::size_t size, Verdict& out, std::string& why) {
    out = Verdict{};
    why.clear();
    if (bytes == nullptr) size = 0;
    RunFile run;
    if (readRunFile(bytes, size, run, why) != ReadStatus::Read) return 2;
    const RunHeader& h = run.header;
    out.format = h.format;
    out.rules = h.rules;
    out.seed = h.seed;
    out.daily = h.daily;
    out.startedAt = formatStartedAt(h.startedAt);
    // The header fields are copied before this test, so they are filled in even for a run that is
    // refused here.
    if (h.rules != kRulesVersion) {
        why = "a run of rules version " + std::to_string(h.rules) + "; this build plays rules version " +
              std::to_string(kRulesVersion);
        return 2;
    }

    Simulation sim(h);
    KeyPlayback keys(run.changes);
    // Stops at the file's frame count or when the game ends, whichever comes first; an earlier end
    // shows up as a difference in frames.
    while (sim.frames() < run.result.frames && sim.frame(keys.next())) {
    }
    const RunResult got = sim.result();
    out.frames = got.frames;
    for (int i = 0; i < 4; ++i) {
        out.stageScores[i] = got.stageScores[i];
        out.stageCleared[i] = got.stageCleared[i];
    }
    // A whole number, an exact half away from zero, as the board prints it.
    out.total = std::round(got.total);
    // Compares the unrounded total; the rounding above affects only the verdict.
    why = firstDifference(run.result, got);
    return why.empty() ? 0 : 1;
}

}  // namespace runs
