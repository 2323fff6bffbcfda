// One run played again, frame by frame, on the quiet headless kit and this
// thread's own tables: the rules alone, nothing drawn, nothing written.
#pragma once

#include <cstdint>

#include "app/app.h"
#include "runs/run_file.h"

namespace runs {

class Simulation {
public:
    // Starts the game from the header's seed and save record. One simulation
    // at a time per thread: a new one starts the thread's game afresh.
    explicit Simulation(const RunHeader& header);
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // One loop iteration with these keys down; false once the run has ended
    // (Enter after the last stage), when no more frames are played.
    bool frame(KeyState keys);
    std::uint32_t frames() const { return frames_; }
    bool finished() const { return finished_; }
    const GameSession& session() const { return session_; }
    // The result as it stands: what the footer of a run ending here holds.
    RunResult result() const;

private:
    GameSession session_;
    AssetSet assets_;
    std::uint32_t frames_ = 0;
    bool finished_ = false;
};

}  // namespace runs
