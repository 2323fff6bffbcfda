#include "platform/backends/web/bench_hooks.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "play/play.h"
#include "render/render.h"

namespace {

GameSession* steered = nullptr;

// The stage and view the benchmark plays, and the milliseconds of each
// frame's callback (the game's frame and its WebGL calls).
struct Bench {
    int framesLeft = 0;
    int runningFrame = 0;
    std::vector<double> times;
};
Bench bench;

EM_JS(void, kv_bench_done, (), {
    if (typeof Module.gameState === "function") Module.gameState("bench-done");
});

// The benchmark's player: weaves up and down the band and never runs out of
// lives, so the stage goes on however the blocks stand.
void autopilot(GameSession& session) {
    constexpr double kTwoPi = 6.28318530717959;
    session.height = 300.0 - 200.0 * std::sin(kTwoPi * bench.runningFrame / 480.0);
    session.verticalVelocity = 0.0;
    session.lives = 2;
    if (session.running) ++bench.runningFrame;
}

}  // namespace

namespace benchhooks {

void attach(GameSession* session) {
    steered = session;
    bench = Bench{};
}

bool beforeFrame() {
    if (steered == nullptr || bench.framesLeft <= 0) return false;
    autopilot(*steered);
    return steered->running != 0;
}

void afterFrame(double milliseconds) {
    bench.times.push_back(milliseconds);
    if (--bench.framesLeft == 0) kv_bench_done();
}

}  // namespace benchhooks

extern "C" {

// Puts the game into a stage (1 to 4) in a view (0 chase, 1 first person,
// 2 side) at its countdown, as the next-stage action does, and times the
// first `frames` running frames after it, played by the autopilot. Returns 0,
// or -1 when the game is not running.
EMSCRIPTEN_KEEPALIVE int kestravon_bench(int stage, int view, int frames) {
    if (steered == nullptr || stage < 1 || stage > 4 || view < 0 || view > 2 || frames <= 0) return -1;
    GameSession& session = *steered;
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
