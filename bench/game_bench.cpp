// The whole game on the real backend at 1200x600, pacing off: medians of an
// empty frame (clear and present), a title frame, a stage-2 play frame (1000
// blocks, the coins, the trail and the HUD), the same frame in the
// first-person view, and a frame under the failed-stage overlay; start-up time
// to the first presented frame and peak memory, each against a bare SDL +
// OpenGL window that opens and presents once (start-ups are medians of runs in
// child processes, taken in turn with the bare window's); and the C++ heap
// allocations made per frame once the game has run 300 frames.
//
// Run from the folder that holds DATA (build/game), under an X server:
//   cd build/game && ../bench/game_bench
// Like the game, every run leaves a save and score-board lines in that folder.
#include <SDL.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench_support.h"
#include "platform/kit.h"
#include "play/play.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Process start to the end of the first present, in ms, read from /proc.
double msSinceProcessStart() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return 0.0;
    char buf[2048];
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    const char* p = std::strrchr(buf, ')');
    if (!p) return 0.0;
    // Field 22 (starttime, clock ticks since boot) counted from the state field.
    unsigned long long start = 0;
    int field = 3;
    for (const char* s = p + 2; *s && field <= 22; ++field) {
        if (field == 22) start = std::strtoull(s, nullptr, 10);
        s = std::strchr(s, ' ');
        if (!s) break;
        ++s;
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - start * 1000.0 / sysconf(_SC_CLK_TCK);
}

// The floor: a bare SDL window with an OpenGL 3.3 core context, presented once.
int bareWindow() {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1200, 600,
                                     SDL_WINDOW_OPENGL);
    SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!c) return 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
    glFinish();
    std::printf("%.1f %ld\n", msSinceProcessStart(), peakRssKb());
    std::fflush(stdout);
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

// The game started in a child process: start-up to the first present.
int gameStartUp() {
    setenv("KESTRAVON_NO_PACING", "1", 1);
    static GameSession session;
    static AssetSet assets;
    startUp(session, assets);
    runFrame(session, assets);
    glFinish();
    std::printf("%.1f %ld\n", msSinceProcessStart(), peakRssKb());
    std::fflush(stdout);
    shutDown(session);
    return 0;
}

struct StartUps {
    std::vector<double> bareMs, gameMs;
    std::vector<double> bareKb;
};

// Runs this program in its bare-window and start-up modes in turn, so both
// see the same machine; a single start-up on a busy machine says little.
StartUps measureStartUps(int rounds) {
    StartUps out;
    auto run = [](const char* mode, std::vector<double>& ms, std::vector<double>* kb) {
        std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe " + mode;
        std::FILE* p = popen(cmd.c_str(), "r");
        if (!p) return;
        double t = 0;
        long k = 0;
        if (std::fscanf(p, "%lf %ld", &t, &k) == 2) {
            ms.push_back(t);
            if (kb) kb->push_back(static_cast<double>(k));
        }
        pclose(p);
    };
    for (int i = 0; i < rounds; ++i) {
        run("--bare", out.bareMs, &out.bareKb);
        run("--startup", out.gameMs, nullptr);
    }
    return out;
}

// Keeps the player in the middle of the band and out of harm's way, so a
// play frame stays a play frame however long the benchmark runs.
void holdInPlay(GameSession& s) {
    s.height = 300.0;
    s.verticalVelocity = 0.0;
    s.gameOver = 0;
    s.stageClear = 0;
    s.lives = 2;
    if (s.distance > 20000.0) s.distance = 0.0;
}

// Times n frames; *frameAllocations gets the heap allocations made inside them.
template <typename Prepare>
std::vector<double> timeFrames(GameSession& session, const AssetSet& assets, int n, Prepare prepare,
                               long* frameAllocations = nullptr) {
    std::vector<double> times(static_cast<std::size_t>(n));
    long count = 0;
    for (int i = 0; i < n; ++i) {
        prepare(session);
        const long before = heapAllocations();
        const auto t = Clock::now();
        runFrame(session, assets);
        glFinish();
        times[static_cast<std::size_t>(i)] = msSince(t);
        count += heapAllocations() - before;
    }
    if (frameAllocations) *frameAllocations = count;
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return bareWindow();
    if (argc > 1 && std::strcmp(argv[1], "--startup") == 0) return gameStartUp();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "game_bench needs an X server (DISPLAY)\n");
        return 1;
    }
    setenv("KESTRAVON_NO_PACING", "1", 1);
    static GameSession session;
    static AssetSet assets;
    startUp(session, assets);
    runFrame(session, assets);   // the first present
    glFinish();
    const double startupMs = msSinceProcessStart();

    // Empty frames: what the kit costs with nothing drawn. Measured in three
    // blocks spread over the run, since the ratio divides by them.
    std::vector<double> empty;
    auto timeEmptyFrames = [&empty](int n) {
        for (int i = 0; i < n; ++i) {
            const auto t = Clock::now();
            kit::presentFrame();
            kit::processMessages();
            kit::clearDrawScreen();
            glFinish();
            empty.push_back(msSince(t));
        }
    };
    timeEmptyFrames(100);

    const auto title = timeFrames(session, assets, 300, [](GameSession&) {});

    timeEmptyFrames(100);

    // Stage 2: a block in every column.
    session.scene = kScenePlay;
    session.stageIndex = 1;
    generateCourse(session);
    session.running = 1;
    session.countdown = 0;
    long playAllocs = 0, lateAllocs = 0;
    auto play = timeFrames(session, assets, 600, holdInPlay, &playAllocs);
    // Allocations once 300 frames have run.
    timeFrames(session, assets, 300, holdInPlay, &lateAllocs);
    play.erase(play.begin(), play.begin() + 300);
    const long chasePeakKb = peakRssKb();

    // The same course seen from the first-person view, which looks down the
    // whole course: the heaviest view there is.
    session.viewMode = 1;
    auto firstPerson = timeFrames(session, assets, 400, holdInPlay);
    firstPerson.erase(firstPerson.begin(), firstPerson.begin() + 100);
    session.viewMode = 0;

    const auto overlay = timeFrames(session, assets, 300, [](GameSession& s) {
        s.height = 300.0;
        s.verticalVelocity = 0.0;
        s.gameOver = 1;
    });
    timeEmptyFrames(100);
    const long peakKb = peakRssKb();
    shutDown(session);
    // The floor and further start-ups run in child processes once this game
    // has shut down: one copy at a time.
    StartUps starts = measureStartUps(4);
    starts.gameMs.push_back(startupMs);
    const double bareMs = median(starts.bareMs);
    const double gameMs = median(starts.gameMs);
    const long bareKb = static_cast<long>(median(starts.bareKb));

    const double emptyMs = median(empty);
    std::printf("empty frame (clear + present): %8.3f ms\n", emptyMs);
    std::printf("title frame:                   %8.3f ms\n", median(title));
    std::printf("stage-2 play frame:            %8.3f ms\n", median(play));
    std::printf("stage-2 first-person frame:    %8.3f ms\n", median(firstPerson));
    std::printf("overlay frame:                 %8.3f ms\n", median(overlay));
    std::printf("frame-cost ratio: %.2f\n", median(play) / emptyMs);
    std::printf("start-up to first frame:       %8.1f ms (bare window %.1f ms, ratio %.2f; medians of %zu and %zu)\n",
                gameMs, bareMs, bareMs > 0 ? gameMs / bareMs : 0.0, starts.gameMs.size(), starts.bareMs.size());
    std::printf("peak memory:                   %8.1f MB (bare window %.1f MB, %+.1f MB)\n", peakKb / 1024.0,
                bareKb / 1024.0, (peakKb - bareKb) / 1024.0);
    std::printf("  of which before the first-person view: %.1f MB (%+.1f MB)\n", chasePeakKb / 1024.0,
                (chasePeakKb - bareKb) / 1024.0);
    std::printf("heap allocations: %ld in the first 600 play frames, %ld in 300 frames after them\n",
                playAllocs, lateAllocs);
    return 0;
}
