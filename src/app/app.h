// The program's frame: start-up, one iteration of the frame loop, shutdown.
#pragma once

#include <cstdint>

#include "game/game_session.h"

// How a loop iteration ended.
enum class FrameResult {
    Continue,   // go on with the next iteration
    Closed,     // presentation, messages or clearing failed: the window is gone
    Finished,   // Enter on a result overlay of the last stage
};

// How start-up went.
enum class StartResult {
    Started,
    AnotherCopy,  // another copy works in this folder or on this desktop: leave, writing nothing
    KitFailed,    // no window (the player was told why): no run, nothing written
};

// Where a start differs from a plain one (a run played again from its file).
struct StartFrom {
    // The save record as the run's play began (its start already counted):
    // used instead of reading the save file.
    const std::uint8_t* save = nullptr;
};

// Start-up: the folder lock, kit settings, window, assets, initial state,
// save record, first course.
StartResult startUp(GameSession& session, AssetSet& assets, const StartFrom& from = {});
// One iteration of the frame loop.
FrameResult runFrame(GameSession& session, const AssetSet& assets);
// What a close writes: the save record, then the score board entry. A write
// that fails is told to the player and leaves the old bytes whole.
void writeRecords(const GameSession& session);
// Save record, score board, kit shutdown.
void shutDown(GameSession& session);
// Exit code of a start whose window could not be made.
inline constexpr int kExitStartFailed = 1;
// The whole program; returns the exit code (0, or kExitStartFailed).
int gameMain();
