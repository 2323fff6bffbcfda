#include "runs/simulation.h"

#include "platform/headless/headless_kit.h"
#include "runs/rules_digest.h"
#include "runs/thread_tables.h"

namespace runs {

Simulation::Simulation(const RunHeader& header) {
    freshThreadTables();
    headless::Options options;
    options.seed = header.seed;
    options.dateTime = header.startedAt;
    options.quiet = true;
    options.recordModelDraws = false;
    headless::reset(options);
    StartFrom from;
    from.save = header.save.data();
    startUp(session_, assets_, from);
}

bool Simulation::frame(KeyState keys) {
    if (finished_) return false;
    headless::setKeyBits(kRunKeys, kRunKeyCount, keys);
    const FrameResult result = runFrame(session_, assets_);
    if (result == FrameResult::Closed) {
        finished_ = true;
        return false;
    }
    ++frames_;
    if (result == FrameResult::Finished) finished_ = true;
    return !finished_;
}

RunResult Simulation::result() const {
    RunResult r;
    for (int i = 0; i < 4; ++i) {
        r.stageScores[i] = session_.stageScores[i];
        r.stageCleared[i] = session_.stageCleared[i];
    }
    // Summed in the order the score board sums them.
    r.total = ((r.stageScores[0] + r.stageScores[1]) + r.stageScores[2]) + r.stageScores[3];
    r.frames = frames_;
    r.digest = rulesDigest(session_);
    return r;
}

}  // namespace runs
