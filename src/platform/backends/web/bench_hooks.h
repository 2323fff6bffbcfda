// The benchmark page's hold on the game players get: it times the very build
// that ships, so its autopilot lives in that build, here, and does nothing
// until the page calls kestravon_bench.
#pragma once

#include "game/game_session.h"

namespace benchhooks {

// The session the benchmark may steer, once the game runs; nullptr when it
// has ended.
void attach(GameSession* session);
// Before the game's frame: places the player when a benchmark runs; true when
// this frame is timed (running frames only: the countdown is lighter).
bool beforeFrame();
// After a timed frame, its milliseconds.
void afterFrame(double milliseconds);

}  // namespace benchhooks
