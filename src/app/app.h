// The program's frame: start-up, one iteration of the frame loop, shutdown.
#pragma once

#include <cstdint>
#include <string>

#include "game/game_session.h"
#include "render/render.h"
#include "runs/run_file.h"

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
    // The course generator starts from this seed instead of the kit's own.
    bool reseed = false;
    std::uint32_t seed = 0;
    // Watching: the folder is not locked (nothing is written), and the window
    // has this title (Shift-JIS) instead of the game's.
    bool watching = false;
    const char* windowText = nullptr;
};

// Start-up: the folder lock, kit settings, window, assets, initial state,
// save record, first course.
StartResult startUp(GameSession& session, AssetSet& assets, const StartFrom& from = {});
// One iteration of the frame loop. `keys`, when given, gets the game keys of
// every frame whose scene step runs, read once after the messages. `ghost`,
// when given, is drawn after the player's trail and changes nothing else.
FrameResult runFrame(GameSession& session, const AssetSet& assets, runs::KeyRecorder* keys = nullptr,
                     RaceGhost* ghost = nullptr);
// What a close writes: the save record, then the score board entry. A write
// that fails is told to the player and leaves the old bytes whole.
void writeRecords(const GameSession& session);
// Save record, score board, kit shutdown.
void shutDown(GameSession& session);
// Every run is kept, as a file in runs/ beside the save.
inline constexpr const char* kRunsFolderName = "runs";
struct KeptRun {
    runs::RunHeader header;
    runs::KeyRecorder keys;
};
// What the run begins from: the kit's seed, the clock, the save record as
// play begins. Made after start-up, before the first frame.
void beginKeptRun(KeptRun& run);
// At the close, a run in which a stage was played goes into
// runs/YYYY-MM-DD_HH-MM-SS_TOTAL.krun (the board entry's time and total),
// whole or not at all. What fails is told to the player; false then.
bool keepRun(const GameSession& session, const KeptRun& run);

// Exit code of a start whose window could not be made.
inline constexpr int kExitStartFailed = 1;
// How the program was asked to play.
struct GameStart {
    std::string daily;   // "YYYY-MM-DD" (UTC): the day's course, the same for every player
    // A race: the raced run's courses (its seed), and its ghost drawn.
    const runs::RunFile* raced = nullptr;
    RaceGhost* ghost = nullptr;
};
// What start-up begins such a game from: the day's courses, or the raced run's.
StartFrom startFromOf(const GameStart& how);
// The whole program; returns the exit code (0, or kExitStartFailed).
int gameMain(const GameStart& start = {});
// Races a run (read and checked already): a game of its own on the run's
// courses, a daily run's date kept, with the run's light drawn as a ghost.
// The exit code, as gameMain's.
int raceMain(const runs::RunFile& run);
// How such a race starts: `ghost` (which must outlast the race) is the run
// played again, now.
GameStart raceStart(const runs::RunFile& run, RaceGhost& ghost);
// Watches a run (read and checked already): played back exactly from its
// file, writing nothing. Esc or a close ends it, P pauses, the Right arrow
// holds 4x speed; the end of the run ends it. The exit code, as gameMain's.
int watchMain(const runs::RunFile& run);
