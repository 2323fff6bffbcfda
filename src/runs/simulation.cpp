/*
 * Plays a run again from its header: the constructor clears the thread's tables and resets the
 * headless kit before it starts the game, and frame then feeds in one key state per loop
 * iteration.
 */
#include "runs/simulation.h"

#include "platform/backends/headless/headless_kit.h"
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
    from.reseed = true;
    from.seed = header.seed;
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
    // An iteration that closes the game is not counted, but the one that finishes the run is,
    // though both return false.
    ++frames_;
    if (result == FrameResult::Finished) finished_ = true;
    return !finished_;
}

RunResult Simulation::result() const { return runResult(session_, frames_); }

}  // namespace runs
