#include "runs/ghost_run.h"

#include "play/play.h"
#include "runs/simulation.h"

extern "C" void simulateRaceGhost(const runs::RunFile* run, RaceGhost* ghost) {
    *ghost = RaceGhost{};
    runs::Simulation sim(run->header);
    runs::KeyPlayback keys(run->changes);
    bool going = true;
    while (going && sim.frames() < run->result.frames) {
        going = sim.frame(keys.next());
        const GameSession& s = sim.session();
        const std::int32_t n = s.frameIndex;
        if (s.scene != kScenePlay || !trailRecorded(n) || s.stageIndex < 0 || s.stageIndex >= 4) continue;
        std::vector<GhostFrame>& stage = ghost->stages[s.stageIndex];
        // The trail is cleared when an attempt begins: a later attempt replaces
        // the earlier one, so the last is what is kept.
        if (!trailRecorded(n - 1)) stage.clear();
        stage.push_back(GhostFrame{trailX(n), trailHeight(n), s.twistAngle, s.playerX});
    }
}
