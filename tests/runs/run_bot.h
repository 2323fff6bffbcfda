// A player for the run tests: it taps Space once every half second, for as
// long as it takes to hover just under the top line, where no block or coin
// ever stands, and so clears every stage it is let play. It goes on from a
// result screen after a second. What it plays is a real run of the rules.
#pragma once

#include <cstdint>

#include "game/game_session.h"
#include "runs/run_file.h"
#include "runs/simulation.h"

namespace runbot {

inline constexpr runs::KeyState kSpace = 1u << 0;
inline constexpr runs::KeyState kEnter = 1u << 1;
inline constexpr runs::KeyState kLeftShift = 1u << 2;

struct Bot {
    int stagesToClear = 4;     // from then on it lets the player fall
    int retries = 0;           // Shift on this many failed screens before it goes on
    int overlayFrames = 0;     // frames the current result screen has shown
    int tapLeft = 0;
    int runningFrames = 0;     // since the stage began to run

    int tapAt = 0;             // the frame of the cycle the tap starts in

    // The tap (its start and length within the next 30 frames) that ends them
    // nearest the target height, at rest, without leaving the safe band.
    void planTap(double height, double velocity) {
        constexpr double kThrust = 0.392266, kGravity = 0.196133, kTarget = 12.0;
        double bestCost = 1e300;
        for (int start = 0; start < 30; ++start) {
            for (int length = 0; start + length <= 30; ++length) {
                double h = height, v = velocity, cost = 0;
                for (int f = 0; f < 30; ++f) {
                    if (f >= start && f < start + length) v -= kThrust;
                    v += kGravity;
                    h += v;
                    if (h < 0.0) cost += 1e6 * -h;
                    if (h > 25.0) cost += 1e6 * (h - 25.0);
                }
                cost += (h - kTarget) * (h - kTarget) + 200.0 * v * v;
                if (cost < bestCost) {
                    bestCost = cost;
                    tapAt = start;
                    tapLeft = length;
                }
            }
        }
    }

    // The keys of the frame that follows the state `s`.
    runs::KeyState next(const GameSession& s) {
        if (s.scene == kSceneTitle) return s.startRequested ? 0 : kEnter;
        if (s.gameOver || s.stageClear) {
            tapLeft = 0;
            if (++overlayFrames < 60) return 0;
            overlayFrames = 0;
            if (s.gameOver && retries > 0) {
                --retries;
                return kLeftShift;
            }
            return kEnter;
        }
        overlayFrames = 0;
        if (!s.running || s.stageIndex >= stagesToClear) {
            runningFrames = 0;
            return 0;
        }
        const int inCycle = runningFrames++ % 30;
        if (inCycle == 0) planTap(s.height, s.verticalVelocity);
        if (inCycle >= tapAt && tapLeft > 0) {
            --tapLeft;
            return kSpace;
        }
        return 0;
    }
};

// The bot's run, at most maxFrames long, as its file would hold it.
inline runs::RunFile playRun(const runs::RunHeader& header, Bot bot, std::uint32_t maxFrames) {
    runs::RunFile run;
    run.header = header;
    runs::Simulation sim(header);
    runs::KeyRecorder recorder;
    bool going = true;
    while (going && sim.frames() < maxFrames) {
        const runs::KeyState keys = bot.next(sim.session());
        going = sim.frame(keys);
        recorder.frame(keys);
    }
    run.changes = recorder.changes();
    run.result = sim.result();
    return run;
}

}  // namespace runbot
