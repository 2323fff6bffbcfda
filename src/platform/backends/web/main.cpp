// The game in a browser tab: the same start-up, frame and shutdown as on the
// desktop, with the frame called by the browser on each display refresh
// instead of a loop, and the tab's end (pagehide) as the window's close.
//
// The page starts it with the desktop's own arguments: none (a game),
// --daily (today's course), --watch FILE (a run played back, writing
// nothing) or --race FILE, with the run's file in the in-memory folder.
//
// What the page calls (exported):
//   kestravon_close()          the session ends: save and score board written, once
//   kestravon_checkpoint()     the page is hidden: the save and this run's board
//                              entry written as at a close; the run goes on
//   kestravon_abandon()        another tab took the game over: it stops, writing nothing
//   kestravon_playing()        1 while a stage is played (the page keeps the screen on)
//   kestravon_frames()         game frames run so far
//   kestravon_hold(code, down) a page button holds a key (DirectInput scan code)
//   kestravon_picture_lost()   the WebGL context was lost: the game waits where
//                              it is, its records written as at a hide
//   kestravon_picture_back()   the context was given back: 1 when the game goes
//                              on with its picture made again, 0 when it cannot
//                              (the page then ends the session)
//   kestravon_sound_done(i, ok) the page's late sound i (Module.soundsComing)
//                              is in the file system now (ok 0: it will not come)
//   kestravon_music_state()    the music's first voice in the audio output:
//                              -1 none (not arrived), 0 still, 1 waiting for
//                              the first key or tap, 2 sounding
// (and kestravon_bench, kestravon_bench_times: bench_hooks.cpp)
#include <emscripten.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/audio/sound_bank.h"
#include "platform/core/frame_pacer.h"
#include "platform/backends/web/bench_hooks.h"
#include "platform/backends/web/web_internal.h"
#include "platform/kit.h"

namespace {

GameSession session;
AssetSet assets;
bool started = false;
bool closed = false;
// The score board's length before this run: a checkpoint's entry is cut off
// again before the next checkpoint or the close writes the run's entry, so a
// run has exactly one.
off_t boardBefore = -1;

// This run's keys, kept as a run file at a checkpoint and at the close; a
// later one replaces the earlier (one run file per run, as one board entry).
KeptRun keptRun;
// How this game was asked to play: the day's course, or a race and its ghost.
GameStart how;
std::string keptRunName;

// A run watched instead of played: its frames come from watchFrame.
bool watchAsked = false;
runs::RunFile watchedRun;
std::unique_ptr<RunWatch> watching;

off_t boardLength() {
    struct stat status;
    return stat(kScoreBoardFileName, &status) == 0 ? status.st_size : -1;
}

void boardBackToStart() {
    if (boardBefore < 0) (void)unlink(kScoreBoardFileName);
    else (void)truncate(kScoreBoardFileName, boardBefore);
}

EM_JS(void, kv_game_state, (const char* state), {
    if (typeof Module.gameState === "function") Module.gameState(UTF8ToString(state));
});

// The page lists the run and shows its link.
EM_JS(void, kv_run_kept, (const char* name), {
    if (typeof Module.runKept === "function") Module.runKept(UTF8ToString(name));
});

// The run's file after the save and the board, so that those come first
// where the storage is short. This run's earlier file leaves the folder
// first, so that its name is free again; the store lets it go once the new
// one is kept.
void keepThisRun(bool recordsKept) {
    if (!keptRunName.empty()) (void)unlink(keptRunName.c_str());
    std::string name;
    if (!keepRun(session, keptRun, &name, recordsKept) || name.empty()) return;
    if (!keptRunName.empty() && keptRunName != name) browserkit::forgetRecord(keptRunName.c_str());
    keptRunName = name;
    kv_run_kept(name.c_str());
}

// What a close writes, and a hidden page too: the save (kept in the browser's
// storage as it is written) and this run's one board entry, which the game
// appends with its own file code, so it is copied to the storage here; then this
// run's file.
void writeAndStoreRecords() {
    boardBackToStart();
    const bool written = writeRecords(session);
    keepThisRun(browserkit::storeScoreBoard() && written);
}

void stopWatchingHere(const char* state) {
    closed = true;
    emscripten_cancel_main_loop();
    stopWatching(*watching);
    kv_game_state(state);
}

void close() {
    if (!started || closed) return;
    if (watching) {
        stopWatchingHere("watch-stopped");
        return;
    }
    closed = true;
    benchhooks::attach(nullptr);
    emscripten_cancel_main_loop();
    writeAndStoreRecords();
    kit::shutdownKit();
    kv_game_state("closed");
}

// A block hit costs a life: the page gives a short vibration for it.
EM_JS(void, kv_block_hit, (), {
    if (typeof Module.blockHit === "function") Module.blockHit();
});
int livesBefore = 0;

void checkpoint() {
    if (!started || closed || watching) return;
    writeAndStoreRecords();
}

void abandon() {
    if (!started || closed || watching) return;
    closed = true;
    benchhooks::attach(nullptr);
    emscripten_cancel_main_loop();
    browserkit::stopWriting();
    kit::shutdownKit();
    kv_game_state("abandoned");
}

void frame() {
    if (closed || !browserkit::frameDue()) return;
    const bool timed = benchhooks::beforeFrame();
    const double begin = timed ? emscripten_get_now() : 0.0;
    const FrameResult result = runFrame(session, assets, &keptRun.keys, how.ghost);
    browserkit::frameDone();
    if (session.lives < livesBefore && session.scene == kScenePlay) kv_block_hit();
    livesBefore = session.lives;
    if (timed) benchhooks::afterFrame(emscripten_get_now() - begin);
    if (result != FrameResult::Continue) close();
}

// Watching: up to the watch's speed in frames a refresh (the Right arrow's
// 4x), as a display refresh runs at most one frame otherwise.
void watchedFrame() {
    if (closed || !browserkit::frameDue()) return;
    bool going = true;
    for (int n = 0; going && n < pacing::speed(); ++n) {
        going = watchFrame(*watching);
        browserkit::frameDone();
    }
    if (going) return;
    stopWatchingHere(watching->frames >= watchedRun.result.frames ? "watched" : "watch-stopped");
}

// A run to watch or race, read and checked as the desktop does; one that is
// no run of these rules is refused in the desktop's line.
bool takeRun(const char* path, runs::RunFile& run, const char* doing) {
    std::string line;
    if (loadPlayableRun(path, run, doing, line)) return true;
    kit::tellPlayer(line.c_str());
    kv_game_state("run-refused");
    return false;
}

// The page's arguments: 0 when the game goes on, else the exit code, the
// player told why.
int answerArguments(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 1) return 0;
    if (argc == 2 && first == "--daily") {
        how.daily = utcDate();
        return 0;
    }
    if (argc == 3 && first == "--watch") {
        watchAsked = takeRun(argv[2], watchedRun, "watch");
        return watchAsked ? 0 : 2;
    }
    if (argc == 3 && first == "--race") {
        // The raced run is read and checked as the desktop does, and its
        // ghost played now, before the first frame.
        static runs::RunFile raced;
        static RaceGhost ghost;
        if (!takeRun(argv[2], raced, "race")) return 2;
        how = raceStart(raced, ghost);
        return 0;
    }
    kit::tellPlayer(("kestravon: unexpected argument '" + std::string(argv[argc > 1 ? 1 : 0]) + "'").c_str());
    kv_game_state("failed");
    return 2;
}

int watchMainLoop() {
    // Watching is not playing: whatever happens, nothing reaches the storage.
    browserkit::stopWriting();
    browserkit::watchKeys(true);
    watching = std::make_unique<RunWatch>(watchedRun);
    if (startWatching(*watching) != StartResult::Started) {
        kit::shutdownKit();
        kv_game_state("failed");
        return 1;
    }
    started = true;
    kv_game_state("watching");
    emscripten_set_main_loop(watchedFrame, 0, 0);
    return 0;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void kestravon_close() { close(); }

EMSCRIPTEN_KEEPALIVE void kestravon_checkpoint() { checkpoint(); }

EMSCRIPTEN_KEEPALIVE void kestravon_abandon() { abandon(); }

EMSCRIPTEN_KEEPALIVE int kestravon_playing() { return started && !closed && session.scene == kScenePlay ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int kestravon_frames() { return browserkit::framesRun(); }

EMSCRIPTEN_KEEPALIVE void kestravon_hold(int scanCode, int down) {
    browserkit::holdFromPage(scanCode, down != 0);
}

EMSCRIPTEN_KEEPALIVE void kestravon_picture_lost() {
    if (!started || closed) return;
    browserkit::pictureLost();
    // A watched run writes nothing, lost picture or not.
    if (!watching) writeAndStoreRecords();
}

EMSCRIPTEN_KEEPALIVE int kestravon_picture_back() {
    if (!started || closed) return 0;
    std::string why;
    if (browserkit::pictureBack(why)) return 1;
    const std::string line = "kestravon: the picture could not be made again (" + why + ")";
    kit::tellPlayer(line.c_str());
    return 0;
}

EMSCRIPTEN_KEEPALIVE void kestravon_sound_done(int index, int arrived) {
    if (started && !closed) browserkit::lateSoundDone(index, arrived != 0);
}

EMSCRIPTEN_KEEPALIVE int kestravon_music_state() {
    std::vector<int> voices;
    const int music = watching ? watching->assets.musicSound : assets.musicSound;
    if (!started || closed || !audio::soundVoices(music, voices) || voices.empty()) return -1;
    return browserkit::voiceState(voices[0]);
}

}  // extern "C"

int main(int argc, char** argv) {
    if (const int refused = answerArguments(argc, argv); refused != 0) return refused;
    if (watchAsked) return watchMainLoop();
    browserkit::restorePlayerFiles();
    boardBefore = boardLength();
    const StartResult start = startUp(session, assets, startFromOf(how));
    if (start != StartResult::Started) {
        // Nothing was played: nothing is written. The player has been told why.
        kit::shutdownKit();
        kv_game_state("failed");
        return 1;
    }
    started = true;
    beginKeptRun(keptRun);
    keptRun.header.daily = how.daily;
    benchhooks::attach(&session);
    kv_game_state("running");
    // Called on every display refresh (0: the browser's own rate); the
    // schedule in frameDue keeps the game at 60 frames a second.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
