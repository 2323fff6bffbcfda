// A digest of the rules' final state: what a run came to beyond its scores,
// so a changed result is found when the run is simulated again.
#pragma once

#include <cstdint>

#include "game/game_session.h"
#include "runs/run_file.h"

namespace runs {

// FNV-1a (64 bits) over the session's play fields, the course, the coins, the
// recorded trail and the save record, little-endian, in the order
// docs/run-file.md gives. The clock, the screenshot fields and
// saveUnreadable depend on the machine, not on the run, and are left out.
std::uint64_t rulesDigest(const GameSession& session);

// What the footer of a run that ends here holds, after `frames` frames.
RunResult runResult(const GameSession& session, std::uint32_t frames);

}  // namespace runs
