// The game in a browser tab: the same start-up, frame and shutdown as on the
// desktop, with the frame called by the browser on each display refresh
// instead of a loop, and the tab's end (pagehide) as the window's close.
//
// What the page calls (exported):
//   kestravon_close()          the session ends: save and score board written, once
//   kestravon_checkpoint()     the page is hidden: the save and this run's board
//                              entry written as at a close; the run goes on
//   kestravon_abandon()        another tab took the game over: it stops, writing nothing
//   kestravon_playing()        1 while a stage is played (the page keeps the screen on)
//   kestravon_frames()         game frames run so far
//   kestravon_hold(code, down) a page button holds a key (DirectInput scan code)
//   kestravon_bench(stage, view, frames)  see below
#include <emscripten.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app.h"
#include "platform/backends/web/web_internal.h"
#include "platform/kit.h"
#include "play/play.h"
#include "render/render.h"

namespace {

GameSession session;
AssetSet assets;
bool started = false;
bool closed = false;
// The score board's length before this run: a checkpoint's entry is cut off
// again before the next checkpoint or the close writes the run's entry, so a
// run has exactly one.
off_t boardBefore = -1;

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

// Frame costs for the benchmark page: the stage and view it plays, and the
// milliseconds of each frame's callback (the game's frame and its WebGL calls).
struct Bench {
    int framesLeft = 0;
    int runningFrame = 0;
    std::vector<double> times;
};
Bench bench;

// The benchmark's player: weaves up and down the band and never runs out of
// lives, so the stage goes on however the blocks stand.
void benchAutopilot() {
    constexpr double kTwoPi = 6.28318530717959;
    session.height = 300.0 - 200.0 * std::sin(kTwoPi * bench.runningFrame / 480.0);
    session.verticalVelocity = 0.0;
    session.lives = 2;
    if (session.running) ++bench.runningFrame;
}

// What a close writes, and a hidden page too: the save (kept in the browser's
// storage as it is written) and this run's one board entry, which the game
// appends with its own file code, so it is copied to the storage here.
void writeAndStoreRecords() {
    boardBackToStart();
    writeRecords(session);
    browserkit::storeScoreBoard();
}

void close() {
    if (!started || closed) return;
    closed = true;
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
    if (!started || closed) return;
    writeAndStoreRecords();
}

void abandon() {
    if (!started || closed) return;
    closed = true;
    emscripten_cancel_main_loop();
    browserkit::stopWriting();
    kit::shutdownKit();
    kv_game_state("abandoned");
}

void frame() {
    if (closed || !browserkit::frameDue()) return;
    const bool benching = bench.framesLeft > 0;
    if (benching) benchAutopilot();
    // Only running frames are timed: the countdown before them is lighter.
    const bool timed = benching && session.running != 0;
    const double begin = timed ? emscripten_get_now() : 0.0;
    const FrameResult result = runFrame(session, assets);
    browserkit::frameDone();
    if (session.lives < livesBefore && session.scene == kScenePlay) kv_block_hit();
    livesBefore = session.lives;
    if (timed) {
        bench.times.push_back(emscripten_get_now() - begin);
        if (--bench.framesLeft == 0) kv_game_state("bench-done");
    }
    if (result != FrameResult::Continue) close();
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

// Puts the game into a stage (1 to 4) in a view (0 chase, 1 first person,
// 2 side) at its countdown, as the next-stage action does, and times the
// first `frames` running frames after it, played by the autopilot. Returns 0, or -1 when the
// game is not running.
EMSCRIPTEN_KEEPALIVE int kestravon_bench(int stage, int view, int frames) {
    if (!started || closed || stage < 1 || stage > 4 || view < 0 || view > 2 || frames <= 0) return -1;
    session.scene = kScenePlay;
    restartCountdown(session);
    session.stageIndex = stage - 1;
    generateCourse(session);
    session.viewMode = view;
    bench = Bench{};
    bench.framesLeft = frames;
    bench.times.reserve(static_cast<std::size_t>(frames));
    return 0;
}

// The frame times of the last benchmark so far, in milliseconds, into `out`
// (at most `capacity` of them); returns how many there are.
EMSCRIPTEN_KEEPALIVE int kestravon_bench_times(double* out, int capacity) {
    if (out == nullptr || capacity <= 0) return static_cast<int>(bench.times.size());
    const int count = std::min(capacity, static_cast<int>(bench.times.size()));
    std::copy(bench.times.begin(), bench.times.begin() + count, out);
    return count;
}

}  // extern "C"

int main() {
    browserkit::restorePlayerFiles();
    boardBefore = boardLength();
    const StartResult start = startUp(session, assets);
    if (start != StartResult::Started) {
        // Nothing was played: nothing is written. The player has been told why.
        kit::shutdownKit();
        kv_game_state("failed");
        return 1;
    }
    started = true;
    kv_game_state("running");
    // Called on every display refresh (0: the browser's own rate); the
    // schedule in frameDue keeps the game at 60 frames a second.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
