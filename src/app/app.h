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
// that fails is told to the player and leaves the old bytes whole. True
// when both are kept (a save left alone because it could not be read is).
bool writeRecords(const GameSession& session);
// Save record, score board, kit shutdown.
void shutDown(GameSession& session);
struct KeptRun {
    runs::RunHeader header;
    runs::KeyRecorder keys;
};
// What the run begins from: the kit's seed, the clock, the save record as
// play begins. Made after start-up, before the first frame.
void beginKeptRun(KeptRun& run);
// At the close, a run in which a stage was played goes into
// runs/YYYY-MM-DD_HH-MM-SS_TOTAL.krun (the board entry's time and total),
// whole or not at all. What fails is told to the player; false then, and
// the line says the save and the board are kept only when `recordsKept`.
// `keptName`, when given, gets the file's name (empty when nothing was kept).
bool keepRun(const GameSession& session, const KeptRun& run, std::string* keptName = nullptr,
             bool recordsKept = true);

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

// Watching one frame at a time, for a host whose frames come from outside
// (the browser's main loop); watchMain is these three in a loop.
struct RunWatch {
    explicit RunWatch(const runs::RunFile& watched) : run(watched), keys(watched.changes) {}
    const runs::RunFile& run;
    runs::KeyPlayback keys;
    std::string title;
    GameSession session;
    AssetSet assets;
    bool paused = false;
    std::int32_t pauseLatch = 0;
    std::uint32_t frames = 0;
    bool going = true;
    bool ended = false;   // the run ended by itself (Enter after the last stage)
};
// Start-up for watching: nothing locked, the run's save and seed.
StartResult startWatching(RunWatch& watch);
// One iteration of the watching loop: false once it is over (the run's end,
// Esc, the window closed).
bool watchFrame(RunWatch& watch);
// The last picture shown, the devices' keys and the normal pace back, the
// kit shut down. Nothing is written.
void stopWatching(RunWatch& watch);

// A run to watch or race, read and checked: false, with the line that tells
// the player why, when the file is no run or one of other rules. `doing` is
// "watch" or "race".
bool loadPlayableRun(const char* path, runs::RunFile& run, const char* doing, std::string& line);
// Today's date in UTC, "YYYY-MM-DD": the daily course's name.
std::string utcDate();
