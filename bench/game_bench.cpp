// The whole game on the real backend at 1200x600, pacing off, through a
// scripted play of every stage in each view (chase, first person, side).
// Each stage is played twice: a failed attempt (countdown, a short run, the
// failed overlay) and a whole one (countdown, the whole course, the cleared
// overlay). For every stage x view it prints the median, 99th percentile and
// maximum frame time and the frames over 16.7 ms, each against the empty
// frame (clear and present) timed between that stage's own frames, so a
// stretch of seconds where the machine is slower lifts both alike; the
// heaviest median against it is the `frame-cost ratio`. The empty frame's own
// spread (p99, maximum) over the whole run shows what the machine alone adds. Then
// peak memory per view against a bare OpenGL window of the same size, start-up
// time against a bare window of the game's opening size, and the heap
// allocations of warm frames.
//
// Every view plays in a child process of its own (peak memory is counted per
// process), in a fresh working folder that links to DATA and holds a copy of
// the first save, on a fixed course per stage, so that runs compare.
//
// Run from the folder that holds DATA (build/game), under an X server:
//   cd build/game && ../bench/game_bench [options]
//     --view chase|first|side   one view only (default: all three)
//     --stage N                 one stage only, 1 to 4 (default: all four)
//     --passes                  also the median time of each pass of a play frame
//     --quick                   each course in five stretches of 400 frames, not whole
//     --pictures DIR            no timing: save pictures of every stage and view
//                               (countdown, running, both overlays) as BMP files
//     --size WxH                the window's drawing area at W x H (the X screen
//                               must hold it), the picture scaled into it
//     --fullscreen              the window in full screen, as F11 puts it
// Its last lines hold one figure per target: the frame-cost ratio, the late
// frames of the worst stage x view at the size run, the noop ratio (under
// GALLIUM_NOOP=1), the start-up ratio and the peak memory.
// GALLIUM_NOOP=1 (Mesa's no-op driver) leaves the CPU share alone.
// A missing DATA folder or any asset that fails to load ends the run with a
// non-zero exit status: there is nothing worth timing then.
#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "bench_platform.h"
#include "bench_support.h"
#include "gl_calls.h"
#include "persist/persist.h"
#include "platform/gl/gl_backend.h"
#include "platform/kit.h"
#include "play/play.h"
#include "render/render.h"
#include "title/title.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kStages = 4;
constexpr int kViews = 3;
const char* const kViewNames[kViews] = {"chase", "first", "side"};
const char* const kViewTitles[kViews] = {"chase", "first person", "side"};

// What the scripted play does in every stage.
constexpr int kFailedRunFrames = 360;   // running frames before the failing fall
constexpr int kOverlayFrames = 120;     // frames each overlay stays
constexpr int kEmptyEvery = 4;          // one empty frame after every 4 play frames
constexpr int kWarmFrames = 300;        // play frames before allocations are counted
constexpr int kFrameLimit = 100000;     // a stage that never ends is a fault
constexpr int kQuickStretch = 400;      // running frames per stretch of a quick run

// Targets: frames over the budget per stage x view, the CPU share (no-op
// driver) against the empty frame of the same run, start-up and memory
// against a bare window.
constexpr double kLateTargetPercent = 0.1;
constexpr double kNoopTarget = 2.5;
constexpr double kStartUpTarget = 1.5;
constexpr double kMemoryTargetMb = 55.0;
constexpr int kStartUpRounds = 15;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

using benchos::msSinceProcessStart;
using benchos::processCpuMs;

[[noreturn]] void refuse(const std::string& reason) {
    std::fprintf(stderr, "game_bench: %s\n", reason.c_str());
    std::exit(2);
}

// ---------------------------------------------------------------- working folder

// A fresh folder with DATA linked and the first save copied, so the play
// starts as a first run does and leaves nothing in the build tree.
class ScratchFolder {
public:
    explicit ScratchFolder(const fs::path& origin) {
        std::string why;
        if (!benchos::makeScratchFolder(dir_, why)) refuse(why);
        if (!benchos::provideData(origin / "DATA", dir_ / "DATA", why)) refuse(why);
        std::error_code ec;
        const fs::path firstSave = origin / "first-save" / kSaveFileName;
        if (fs::exists(firstSave)) fs::copy_file(firstSave, dir_ / kSaveFileName, ec);
        fs::current_path(dir_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::current_path(dir_.parent_path(), ec);   // a folder in use cannot be removed everywhere
        fs::remove_all(dir_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    fs::path dir_;
};

// ---------------------------------------------------------------- assets

// The game started as it starts itself. One copy of the game runs at a time on
// the machine, and the machine is shared: while another copy (a test, another
// benchmark) holds the window, wait for it rather than time a game without one.
void startGame(GameSession& session, AssetSet& assets) {
    constexpr int kAttempts = 150;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        startUp(session, assets);
        if (assets.font12 >= 0 || assets.coinModel >= 0 || assets.titleBackImage >= 0) return;
        if (attempt == 0) std::fprintf(stderr, "game_bench: no window yet (another copy running?); waiting\n");
        benchos::sleepSeconds(2);
    }
}

// Every handle the game loads, by file; a -1 means the frames would be
// missing part of their work.
void requireAssets(const AssetSet& a) {
    struct Named {
        const char* name;
        int handle;
    };
    const Named all[] = {
        {"font 12", a.font12}, {"font 16", a.font16}, {"font 20 (a)", a.font20a},
        {"font 20 (b)", a.font20b}, {"font 40", a.font40},
        {"DATA/block.mqo", a.blockModels[0]}, {"DATA/block2.mqo", a.blockModels[1]},
        {"DATA/block3.mqo", a.blockModels[2]}, {"DATA/block4.mqo", a.blockModels[3]},
        {"DATA/back.mqo", a.backModels[0]}, {"DATA/back2.mqo", a.backModels[1]},
        {"DATA/back3.mqo", a.backModels[2]}, {"DATA/back4.mqo", a.backModels[3]},
        {"DATA/coinlite.mqo", a.coinModel}, {"DATA/ready.wav", a.readySound},
        {"DATA/go.wav", a.goSound}, {"DATA/start.wav", a.startSound},
        {"DATA/reflectable.wav", a.musicSound}, {"DATA/getcoin.wav", a.coinSound},
        {"DATA/over.wav", a.overSound}, {"DATA/space1.wav", a.jumpSounds[0]},
        {"DATA/space2.wav", a.jumpSounds[1]}, {"DATA/space3.wav", a.jumpSounds[2]},
        {"DATA/space4.wav", a.jumpSounds[3]}, {"DATA/KESTRAVONTITLE.png", a.titleLogoImage},
        {"DATA/titleback.jpg", a.titleBackImage}, {"DATA/EnterToStart.png", a.enterPromptImage},
    };
    for (const Named& n : all)
        if (n.handle < 0) refuse(std::string("could not load ") + n.name + " (window or asset missing)");
}

// ---------------------------------------------------------------- the scripted play

// The same course every run: the game's rules for a course, from a fixed seed.
void fixedCourse(GameSession& s) {
    std::mt19937 rng(0x6b657374u + static_cast<unsigned>(s.stageIndex));
    for (int i = 0; i < s.columnCount; ++i) {
        CourseTable.kind[i] = static_cast<std::int32_t>(rng() % 2);
        CourseTable.row1[i] = static_cast<std::int32_t>(rng() % 20 + 1);
        do {
            CourseTable.row2[i] = static_cast<std::int32_t>(rng() % 20 + 1);
        } while (CourseTable.row2[i] == CourseTable.row1[i]);
    }
}

// What Shift (retry) or Enter (next stage) does on an overlay, without keys:
// the real backend reads the real keyboard.
void beginAttempt(GameSession& s, int stage) {
    s.coinBonus = 0.0;
    s.gameOver = 0;
    s.stageClear = 0;
    s.running = 0;
    s.countdown = 3;
    s.countdownFrames = 0;
    resetAttempt(s);
    s.stageIndex = stage;
    fixedCourse(s);
}

// A player who weaves up and down the band and never runs out of lives:
// blocks still hit (the trail blinks, the speed drops), the stage goes on.
void autopilot(GameSession& s, int runningFrame) {
    constexpr double kTwoPi = 6.28318530717959;
    s.height = 300.0 - 200.0 * std::sin(kTwoPi * runningFrame / 480.0);
    s.verticalVelocity = 0.0;
    s.lives = 2;
}

enum Phase { kCountdown, kRunning, kFailedOverlay, kClearedOverlay, kPhases };
const char* const kPhaseNames[kPhases] = {"countdown", "running", "failed", "cleared"};

enum Pass { kPassPresent, kPassBackdrop, kPassColumns, kPassTrail, kPassHud, kPassOverlays, kPasses };
const char* const kPassNames[kPasses] = {"present", "backdrop", "columns", "trail", "hud", "overlays"};

// What a frame asks of the driver, per kind of call (see gl_calls.h).
enum CallKind { kCallsAll, kCallsDraw, kCallsState, kCallsUpload, kCallKinds };

struct StageTimes {
    std::vector<double> all;
    std::vector<double> calls[kCallKinds];   // per running frame
    std::vector<double> cpu;
    std::vector<double> phase[kPhases], phaseCpu[kPhases];
    std::vector<double> pass[kPasses];
    std::vector<double> floor, floorCpu;   // the empty frames among these
};

struct PlayOptions {
    int view = 0;
    int onlyStage = -1;
    bool passes = false;
    bool quick = false;
    std::string pictures;   // folder for pictures; empty: time the frames
    int width = 0, height = 0;   // the window's drawing area; 0: as the game opens it
    bool fullscreen = false;
};

// One play frame with the drawing finished after each pass: where the time
// goes. The steps and their order are the frame loop's.
FrameResult passFrame(GameSession& s, const AssetSet& a, double out[kPasses]) {
    auto t = Clock::now();
    auto lap = [&](Pass p) {
        glkit::rendererFlush();
        glFinish();
        out[p] = msSince(t);
        t = Clock::now();
    };
    if (kit::presentFrame() != 0 || kit::processMessages() != 0 || kit::clearDrawScreen() != 0)
        return FrameResult::Closed;
    kit::setSoundVolume(a.musicSound, 200);
    kit::readDateTime(&s.dateTime);
    lap(kPassPresent);
    advanceFrameIndex(s);
    scrollStep(s);
    clearedHold(s);
    viewKeyAndCamera(s);
    drawBackdrop(s, a);
    lap(kPassBackdrop);
    columnPass(s, a);
    lap(kPassColumns);
    motionStep(s, a);
    bandLimits(s, a);
    invincibilityTimer(s);
    twistAndRecord(s);
    drawLightTrail(s);
    lap(kPassTrail);
    drawHud(s, a);
    countdownStep(s, a);
    lap(kPassHud);
    if (failedOverlayStep(s, a)) return FrameResult::Finished;
    stageEndTest(s);
    if (clearedOverlayStep(s, a)) return FrameResult::Finished;
    overlayFade(s);
    drawStageNumber(s, a);
    screenshotStep(s, a);
    lap(kPassOverlays);
    return FrameResult::Continue;
}

class Player {
public:
    Player(GameSession& s, const AssetSet& a, const PlayOptions& o) : s_(s), a_(a), o_(o) {}

    // One frame of the game, timed into `times` (and `phase` of it).
    void frame(StageTimes* times, Phase phase) {
        // The empty frame goes first, so the frame just drawn can still be saved.
        if (++sinceEmpty_ == kEmptyEvery) {
            sinceEmpty_ = 0;
            emptyFrame(times);
        }
        double passes[kPasses] = {};
        const bool byPass = o_.passes && s_.scene == kScenePlay;
        const long allocationsBefore = heapAllocations();
        const glcalls::Counts callsBefore = glcalls::totals();
        const double cpuBefore = processCpuMs();
        const auto t = Clock::now();
        const FrameResult r = byPass ? passFrame(s_, a_, passes) : runFrame(s_, a_);
        glFinish();
        const double ms = msSince(t);
        const double cpuMs = processCpuMs() - cpuBefore;
        const glcalls::Counts calls = glcalls::since(callsBefore);
        if (r != FrameResult::Continue) refuse("the game left its loop during the scripted play");
        if (s_.scene == kScenePlay && ++playFrames_ > kWarmFrames) {
            warmAllocations_ += heapAllocations() - allocationsBefore;
            ++warmFrames_;
        }
        if (times) {
            times->all.push_back(ms);
            times->cpu.push_back(cpuMs);
            times->phase[phase].push_back(ms);
            times->phaseCpu[phase].push_back(cpuMs);
            if (byPass)
                for (int p = 0; p < kPasses; ++p) times->pass[p].push_back(passes[p]);
            if (phase == kRunning) {
                times->calls[kCallsAll].push_back(static_cast<double>(calls.calls));
                times->calls[kCallsDraw].push_back(static_cast<double>(calls.draws));
                times->calls[kCallsState].push_back(static_cast<double>(calls.state));
                times->calls[kCallsUpload].push_back(static_cast<double>(calls.uploads));
            }
        }
    }

    // Clear and present only: the floor every figure is held against.
    void emptyFrame(StageTimes* times) {
        const double cpuBefore = processCpuMs();
        const auto t = Clock::now();
        kit::presentFrame();
        kit::processMessages();
        kit::clearDrawScreen();
        glFinish();
        empty_.push_back(msSince(t));
        emptyCpu_.push_back(processCpuMs() - cpuBefore);
        if (times) {
            times->floor.push_back(empty_.back());
            times->floorCpu.push_back(emptyCpu_.back());
        }
    }

    // The frame just drawn, as a BMP named by stage, view and moment.
    void picture(const char* moment) {
        if (o_.pictures.empty()) return;
        char name[64];
        std::snprintf(name, sizeof name, "stage%d-%s-%s.bmp", s_.stageIndex + 1, kViewNames[o_.view], moment);
        const std::string path = (fs::path(o_.pictures) / name).string();
        // Captures never replace a file: a moment seen twice keeps its last picture.
        std::error_code ec;
        fs::remove(path, ec);
        if (kit::SaveDrawScreen(0, 0, 1200, 600, path.c_str(), 0, 80, 1, -1) != 0)
            refuse("cannot write " + path);
    }

    // Title frames until the play scene begins (Enter at once).
    void title(StageTimes& times) {
        s_.startRequested = 1;
        while (s_.scene == kSceneTitle) {
            frame(&times, kCountdown);
            if (times.all.size() == 40) picture("title");
        }
    }

    void countdown(StageTimes& times) {
        for (int n = 0; s_.running == 0; ++n) {
            frame(&times, kCountdown);
            if (n == 60) picture("countdown");
            guard(n);
        }
    }

    // The failed attempt: a short run, then a fall out of the band.
    void failedAttempt(StageTimes& times) {
        countdown(times);
        for (int n = 0; n < kFailedRunFrames; ++n) {
            autopilot(s_, n);
            frame(&times, kRunning);
        }
        s_.height = 700.0;
        for (int n = 0; n < kOverlayFrames; ++n) {
            frame(&times, s_.gameOver ? kFailedOverlay : kRunning);
            if (n == 40) picture("failed");
        }
    }

    // The whole attempt: the whole course, then the cleared overlay. Pictures
    // need no more than a stretch of the course before each.
    void wholeAttempt(StageTimes& times) {
        const std::int32_t firstFrame = s_.frameIndex + 1;
        countdown(times);
        const char* const moments[3] = {"start", "middle", "end"};
        const double at[3] = {1500.0, 15000.0, 28500.0};
        constexpr double kRunUp = 400.0;
        int next = 0;
        for (int n = 0; s_.stageClear == 0; ++n) {
            if (!o_.pictures.empty()) skipAhead(next < 3 ? at[next] - kRunUp : 29800.0, firstFrame);
            // Quick runs play five stretches spread over the course.
            if (o_.quick && n % kQuickStretch == 0 && n / kQuickStretch < 5)
                skipAhead(6000.0 * (n / kQuickStretch), firstFrame);
            if (o_.quick && n == 5 * kQuickStretch) skipAhead(29800.0, firstFrame);
            autopilot(s_, n);
            frame(&times, kRunning);
            if (next < 3 && s_.distance >= at[next]) picture(moments[next++]);
            guard(n);
        }
        for (int n = 0; n < kOverlayFrames; ++n) {
            frame(&times, kClearedOverlay);
            if (n == 40) picture("cleared");
        }
    }

    const std::vector<double>& empty() const { return empty_; }
    const std::vector<double>& emptyCpu() const { return emptyCpu_; }
    long warmAllocations() const { return warmAllocations_; }
    long warmFrames() const { return warmFrames_; }

private:
    // Moves the play on along the course at once, the recorded path with it,
    // so the trail looks as if the stretch had been flown.
    void skipAhead(double to, std::int32_t firstFrame) {
        const double jump = to - s_.distance;
        if (jump <= 0.0) return;
        s_.distance = to;
        for (std::int32_t k = std::max(firstFrame, s_.frameIndex - 301); k <= s_.frameIndex; ++k)
            trailRecord(k, trailX(k) + jump, trailHeight(k));
    }

    void guard(int n) const {
        if (n > kFrameLimit) refuse("the scripted play does not reach the end of a stage");
    }

    GameSession& s_;
    const AssetSet& a_;
    const PlayOptions& o_;
    std::vector<double> empty_, emptyCpu_;
    int sinceEmpty_ = 0;
    long playFrames_ = 0, warmAllocations_ = 0, warmFrames_ = 0;
};

struct Summary {
    std::size_t count = 0;
    double median = 0, p99 = 0, max = 0;
    int over = 0;
    double cpuMedian = 0;
};

Summary summarise(const std::vector<double>& v, const std::vector<double>& cpu) {
    Summary s;
    s.count = v.size();
    s.median = median(v);
    s.cpuMedian = median(cpu);
    s.p99 = percentile(v, 0.99);
    for (double x : v) {
        s.max = std::max(s.max, x);
        if (x > kFrameBudgetMs) ++s.over;
    }
    return s;
}

void printRow(const char* name, const std::vector<double>& v, const std::vector<double>& cpu) {
    const Summary s = summarise(v, cpu);
    std::printf("row %s %zu %.4f %.4f %.4f %d %.4f\n", name, s.count, s.median, s.p99, s.max, s.over, s.cpuMedian);
}

// The window at the size asked for, once the window system has made it so.
void sizeWindow(const PlayOptions& o) {
    if (o.width == 0 && !o.fullscreen) return;
    int width = 0, height = 0;
    benchos::gameWindowSize(width, height);
    const int openedWidth = width, openedHeight = height;
    std::string why;
    if (!(o.fullscreen ? benchos::makeGameWindowFullScreen(why) : benchos::resizeGameWindow(o.width, o.height, why)))
        refuse(why);
    // Full screen is whatever size the screen has; it is there once the size
    // has moved and holds still.
    int still = 0;
    for (int wait = 0; wait < 100; ++wait) {
        kit::processMessages();
        const int lastWidth = width, lastHeight = height;
        benchos::gameWindowSize(width, height);
        if (!o.fullscreen && width == o.width && height == o.height) return;
        const bool moved = width != openedWidth || height != openedHeight;
        still = moved && width == lastWidth && height == lastHeight ? still + 1 : 0;
        if (o.fullscreen && still == 5) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    char text[160];
    std::snprintf(text, sizeof text, "the window stays %d x %d; %s", width, height,
                  o.fullscreen ? "full screen did not take" : "is the screen large enough?");
    refuse(text);
}

// The child's part: plays one view and prints its figures, one per line.
int playView(const PlayOptions& o) {
    benchos::setVariable("KESTRAVON_NO_PACING", "1");
    const fs::path origin = fs::current_path();
    ScratchFolder folder(origin);
    static GameSession session;
    static AssetSet assets;
    startGame(session, assets);
    requireAssets(assets);
    glcalls::install();
    sizeWindow(o);
    std::printf("renderer %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    int width = 0, height = 0;
    benchos::gameWindowSize(width, height);
    std::printf("size %d %d\n", width, height);

    Player player(session, assets, o);
    StageTimes title;
    player.title(title);
    session.viewMode = o.view;
    std::array<StageTimes, kStages> stages;
    for (int st = 0; st < kStages; ++st) {
        if (o.onlyStage >= 0 && st != o.onlyStage) continue;
        beginAttempt(session, st);
        player.failedAttempt(stages[static_cast<std::size_t>(st)]);
        beginAttempt(session, st);
        player.wholeAttempt(stages[static_cast<std::size_t>(st)]);
    }
    const long peakKb = benchos::peakMemoryKb();
    shutDown(session);

    printRow("title", title.all, title.cpu);
    for (int st = 0; st < kStages; ++st) {
        const StageTimes& t = stages[static_cast<std::size_t>(st)];
        if (t.all.empty()) continue;
        char name[48];
        std::snprintf(name, sizeof name, "stage%d", st + 1);
        printRow(name, t.all, t.cpu);
        for (int p = 0; p < kPhases; ++p) {
            std::snprintf(name, sizeof name, "stage%d.%s", st + 1, kPhaseNames[p]);
            printRow(name, t.phase[p], t.phaseCpu[p]);
        }
        for (int p = 0; p < kPasses; ++p)
            if (!t.pass[p].empty()) std::printf("pass %d %s %.4f\n", st + 1, kPassNames[p], median(t.pass[p]));
        std::printf("calls %d %.0f %.0f %.0f %.0f\n", st + 1, median(t.calls[kCallsAll]), median(t.calls[kCallsDraw]),
                    median(t.calls[kCallsState]), median(t.calls[kCallsUpload]));
        if (!t.floor.empty()) std::printf("floor %d %.4f %.4f\n", st + 1, median(t.floor), median(t.floorCpu));
    }
    printRow("floor", player.empty(), player.emptyCpu());
    std::printf("empty %zu %.4f %.4f\n", player.empty().size(), median(player.empty()),
                median(player.emptyCpu()));
    std::printf("peak_kb %ld\n", peakKb);
    std::printf("allocations %ld %ld\n", player.warmFrames(), player.warmAllocations());
    return 0;
}

// ---------------------------------------------------------------- floors and start-up

// The game started in a child process: start-up to the first present.
int gameStartUp() {
    benchos::setVariable("KESTRAVON_NO_PACING", "1");
    ScratchFolder folder(fs::current_path());
    static GameSession session;
    static AssetSet assets;
    startUp(session, assets);
    runFrame(session, assets);
    glFinish();
    const double ms = msSinceProcessStart();
    requireAssets(assets);   // also when another copy held the window: the parent tries again
    std::printf("%.1f %ld\n", ms, benchos::peakMemoryKb());
    std::fflush(stdout);
    shutDown(session);
    return 0;
}

using benchos::selfCommand;

struct StartUps {
    std::vector<double> bareMs, gameMs, bareKb;
};

// One child's "<ms> <KB>" line.
bool runChild(const std::string& mode, std::vector<double>& ms, std::vector<double>* kb) {
    benchos::markLaunch();
    std::FILE* p = benchos::openCommand(selfCommand(mode));
    if (!p) return false;
    double t = 0;
    long k = 0;
    const bool ok = std::fscanf(p, "%lf %ld", &t, &k) == 2;
    if (ok) {
        ms.push_back(t);
        if (kb) kb->push_back(static_cast<double>(k));
    }
    return benchos::closeCommand(p) == 0 && ok;
}

// Bare windows and game start-ups in turn, so both see the same machine.
// Both open at the game's own size, 1200 x 600.
StartUps measureStartUps(int rounds) {
    StartUps out;
    for (int i = 0, failures = 0; i < rounds; ++i) {
        if (!runChild("--bare", out.bareMs, &out.bareKb)) refuse("the bare window did not open");
        while (!runChild("--startup", out.gameMs, nullptr)) {
            if (++failures == 30) refuse("the game did not start");
            benchos::sleepSeconds(2);
        }
    }
    return out;
}

// ---------------------------------------------------------------- the report

struct ViewResult {
    std::string renderer;
    int width = 0, height = 0;   // the window's drawing area
    std::map<std::string, Summary> rows;
    std::vector<std::pair<int, std::string>> passOrder;
    std::map<std::pair<int, std::string>, double> passes;
    std::map<int, std::array<double, kCallKinds>> calls;   // by stage
    std::map<std::string, std::pair<double, double>> floors;   // by row: the empty frame among its frames, ms and cpu
    double emptyMs = 0, emptyCpuMs = 0;
    std::size_t emptyCount = 0;
    long peakKb = 0;
    long warmFrames = 0, warmAllocations = 0;
};

ViewResult runView(int view, const std::string& extra) {
    const std::string cmd = selfCommand("--play " + std::to_string(view) + extra);
    std::FILE* p = benchos::openCommand(cmd);
    if (!p) refuse("cannot start the play of the " + std::string(kViewTitles[view]) + " view");
    ViewResult r;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char name[64];
        Summary s;
        int stage = 0;
        double ms = 0;
        if (std::strncmp(line, "renderer ", 9) == 0) {
            r.renderer.assign(line + 9);
            if (!r.renderer.empty() && r.renderer.back() == '\n') r.renderer.pop_back();
        } else if (std::sscanf(line, "row %63s %zu %lf %lf %lf %d %lf", name, &s.count, &s.median, &s.p99, &s.max,
                               &s.over, &s.cpuMedian) == 7) {
            r.rows[name] = s;
        } else if (std::sscanf(line, "size %d %d", &r.width, &r.height) == 2) {
        } else if (std::array<double, kCallKinds> c{};
                   std::sscanf(line, "calls %d %lf %lf %lf %lf", &stage, &c[0], &c[1], &c[2], &c[3]) == 5) {
            r.calls[stage] = c;
        } else if (double cpu = 0; std::sscanf(line, "floor %d %lf %lf", &stage, &ms, &cpu) == 3) {
            r.floors["stage" + std::to_string(stage)] = {ms, cpu};
        } else if (std::sscanf(line, "pass %d %63s %lf", &stage, name, &ms) == 3) {
            r.passOrder.push_back({stage, name});
            r.passes[{stage, name}] = ms;
        } else if (std::sscanf(line, "empty %zu %lf %lf", &r.emptyCount, &r.emptyMs, &r.emptyCpuMs) == 3) {
        } else if (std::sscanf(line, "peak_kb %ld", &r.peakKb) == 1) {
        } else {
            std::sscanf(line, "allocations %ld %ld", &r.warmFrames, &r.warmAllocations);
        }
    }
    if (benchos::closeCommand(p) != 0 || r.emptyCount == 0) std::exit(2);   // the child said why
    return r;
}

struct Options {
    PlayOptions play;
    bool allViews = true;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--view" && hasValue) {
            const std::string v = argv[++i];
            o.allViews = false;
            o.play.view = -1;
            for (int k = 0; k < kViews; ++k)
                if (v == kViewNames[k]) o.play.view = k;
            if (o.play.view < 0) refuse("--view takes chase, first or side");
        } else if (a == "--stage" && hasValue) {
            o.play.onlyStage = std::atoi(argv[++i]) - 1;
            if (o.play.onlyStage < 0 || o.play.onlyStage >= kStages) refuse("--stage takes 1 to 4");
        } else if (a == "--passes") {
            o.play.passes = true;
        } else if (a == "--quick") {
            o.play.quick = true;
        } else if (a == "--pictures" && hasValue) {
            o.play.pictures = fs::absolute(argv[++i]).string();
        } else if (a == "--size" && hasValue) {
            char x = 0;
            if (std::sscanf(argv[++i], "%d%c%d", &o.play.width, &x, &o.play.height) != 3 || x != 'x' ||
                o.play.width < 64 || o.play.height < 32 || o.play.width > 16384 || o.play.height > 16384)
                refuse("--size takes WxH, for example 1800x900");
        } else if (a == "--fullscreen") {
            o.play.fullscreen = true;
        } else {
            refuse("unknown option " + a + " (see the top of bench/game_bench.cpp)");
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) {
        int width = 1200, height = 600;
        if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) return 2;
        return benchos::bareWindow(width, height);
    }
    if (argc > 1 && std::strcmp(argv[1], "--startup") == 0) return gameStartUp();
    if (argc > 2 && std::strcmp(argv[1], "--play") == 0) {
        Options o = parseOptions(argc - 2, argv + 2);
        o.play.view = std::atoi(argv[2]);
        return playView(o.play);
    }
    const Options o = parseOptions(argc, argv);
    if (std::string why; !benchos::canOpenWindows(why)) refuse(why);
    if (!fs::is_directory("DATA"))
        refuse("no DATA folder in " + fs::current_path().string() + "; run it from build/game");

    std::string extra;
    if (o.play.onlyStage >= 0) extra += " --stage " + std::to_string(o.play.onlyStage + 1);
    if (o.play.passes) extra += " --passes";
    if (o.play.quick) extra += " --quick";
    if (o.play.width > 0) extra += " --size " + std::to_string(o.play.width) + "x" + std::to_string(o.play.height);
    if (o.play.fullscreen) extra += " --fullscreen";
    if (!o.play.pictures.empty()) {
        fs::create_directories(o.play.pictures);
        extra += " --pictures " + benchos::quoted(o.play.pictures);
    }
    std::vector<int> views;
    for (int v = 0; v < kViews; ++v)
        if (o.allViews || v == o.play.view) views.push_back(v);

    std::vector<ViewResult> results;
    for (int v : views) results.push_back(runView(v, extra));
    if (!o.play.pictures.empty()) {
        std::printf("pictures in %s\n", o.play.pictures.c_str());
        return 0;
    }
    const StartUps starts = measureStartUps(kStartUpRounds);
    const bool noop = std::getenv("GALLIUM_NOOP") != nullptr;
    const int width = results[0].width, height = results[0].height;
    // Memory is held against a bare window of the size the play ran at: a
    // larger window's own buffers are not the game's.
    double bareKb = median(starts.bareKb);
    if (width != 1200 || height != 600) {
        std::vector<double> ms, kb;
        const std::string sized = "--bare " + std::to_string(width) + "x" + std::to_string(height);
        for (int i = 0; i < 3; ++i)
            if (!runChild(sized, ms, &kb)) refuse("the bare window did not open at " + sized.substr(7));
        bareKb = median(kb);
    }
    std::printf("renderer: %s%s; pacing off; window %d x %d%s\n", results[0].renderer.c_str(),
                noop ? " (GALLIUM_NOOP: CPU share only)" : "", width, height,
                width == 1200 && height == 600 ? "" : " (the 1200 x 600 picture scaled into it)");
    std::printf("ms per frame; in brackets, times the empty frame (clear + present) timed among the same frames\n"
                "(the empty line: all of the view's run);\n"
                "cpu: the process's CPU time per frame (all threads), which a busy machine disturbs least\n"
                "(0 where the system counts it in coarser steps than a frame, as Wine does)\n");
    std::printf("%-22s %7s %15s %15s %15s %8s %15s\n", "", "frames", "median", "p99", "max", ">16.7ms", "cpu median");
    double worstMedian = 0, worstP99 = 0;
    double worstMedianOfRun = 0;   // the same against the floor of the whole run
    std::string worstMedianAt, worstP99At;
    // The stage x view with the largest share of frames over the budget.
    const Summary* worstLate = nullptr;
    std::string worstLateAt;
    auto lateShare = [](const Summary& s) { return s.count ? static_cast<double>(s.over) / s.count : 0.0; };
    for (std::size_t i = 0; i < results.size(); ++i) {
        const ViewResult& r = results[i];
        const char* view = kViewTitles[views[i]];
        // The floor's own spread is the machine's: its p99 against its median
        // is how far a busy moment alone lifts any frame.
        const Summary& spread = r.rows.at("floor");
        std::printf("%-22s %7zu %8.3f        %8.3f (%4.1f) %8.3f (%4.1f) %8s %8.3f\n",
                    (std::string(view) + " empty").c_str(), r.emptyCount, r.emptyMs, spread.p99, spread.p99 / r.emptyMs,
                    spread.max, spread.max / r.emptyMs, "", r.emptyCpuMs);
        for (const auto& [name, s] : r.rows) {
            if (name.find('.') != std::string::npos || name == "floor") continue;
            const std::string label = std::string(view) + " " +
                                      (name == "title" ? name : "stage " + name.substr(5));
            const auto own = r.floors.find(name);
            const double floorMs = own != r.floors.end() ? own->second.first : r.emptyMs;
            const double floorCpuMs = own != r.floors.end() ? own->second.second : r.emptyCpuMs;
            std::printf("%-22s %7zu %8.3f (%4.1f) %8.3f (%4.1f) %8.3f (%4.1f) %8d %8.3f (%4.1f)\n", label.c_str(),
                        s.count, s.median, s.median / floorMs, s.p99, s.p99 / floorMs, s.max, s.max / floorMs,
                        s.over, s.cpuMedian, floorCpuMs > 0 ? s.cpuMedian / floorCpuMs : 0.0);
            if (name == "title") continue;
            if (!worstLate || lateShare(s) > lateShare(*worstLate)) {
                worstLate = &s;
                worstLateAt = label;
            }
            if (s.median / floorMs > worstMedian) {
                worstMedian = s.median / floorMs;
                worstMedianAt = label;
                worstMedianOfRun = s.median / r.emptyMs;
            }
            if (s.p99 / floorMs > worstP99) {
                worstP99 = s.p99 / floorMs;
                worstP99At = label;
            }
        }
    }
    std::printf("\nmedian by phase, ms (countdown / running / failed overlay / cleared overlay)\n");
    for (std::size_t i = 0; i < results.size(); ++i)
        for (int st = 1; st <= kStages; ++st) {
            const std::string prefix = "stage" + std::to_string(st) + ".";
            if (!results[i].rows.count(prefix + "running")) continue;
            std::printf("%-22s", (std::string(kViewTitles[views[i]]) + " stage " + std::to_string(st)).c_str());
            for (const char* phase : kPhaseNames) std::printf(" %8.3f", results[i].rows.at(prefix + phase).median);
            std::printf("\n");
        }
    std::printf("\nOpenGL calls per running frame, median (all / draws / state changes / uploads)\n");
    for (std::size_t i = 0; i < results.size(); ++i)
        for (const auto& [stage, c] : results[i].calls)
            std::printf("%-22s %8.0f %8.0f %8.0f %8.0f\n",
                        (std::string(kViewTitles[views[i]]) + " stage " + std::to_string(stage)).c_str(), c[0], c[1],
                        c[2], c[3]);
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].passOrder.empty()) continue;
        if (i == 0) std::printf("\nmedian by pass, ms\n");
        int shownStage = 0;
        for (const auto& key : results[i].passOrder) {
            if (key.first != shownStage) {
                shownStage = key.first;
                std::printf("%s%-22s", shownStage == results[i].passOrder.front().first ? "" : "\n",
                            (std::string(kViewTitles[views[i]]) + " stage " + std::to_string(shownStage)).c_str());
            }
            std::printf(" %s %.3f", key.second.c_str(), results[i].passes.at(key));
        }
        std::printf("\n");
    }

    const double startUpRatio = median(starts.bareMs) > 0 ? median(starts.gameMs) / median(starts.bareMs) : 0.0;
    std::printf("\nstart-up to the first frame: %.1f ms (bare window %.1f ms; medians of %zu)\n",
                median(starts.gameMs), median(starts.bareMs), starts.gameMs.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        std::printf("heap allocations, %s: %ld in %ld play frames after the first %d\n", kViewTitles[views[i]],
                    results[i].warmAllocations, results[i].warmFrames, kWarmFrames);
    std::printf("worst p99 ratio: %.2f (%s)\n", worstP99, worstP99At.c_str());

    // One line per target.
    std::printf("\n");
    if (noop)
        std::printf("noop ratio: %.2f (heaviest median against the empty frame among its frames: %s, %.2f against "
                    "the whole run's; target <= %.1f: %s)\n",
                    worstMedian, worstMedianAt.c_str(), worstMedianOfRun, kNoopTarget,
                    worstMedian <= kNoopTarget ? "met" : "MISSED");
    else
        std::printf("frame-cost ratio: %.2f (heaviest median against the empty frame among its frames: %s, %.2f "
                    "against the whole run's)\n",
                    worstMedian, worstMedianAt.c_str(), worstMedianOfRun);
    if (worstLate) {
        const double percent = 100.0 * lateShare(*worstLate);
        std::printf("late frames: %d of %zu (%.2f %%) at %dx%d (worst: %s; over %.1f ms; target <= %.1f %%: %s)\n",
                    worstLate->over, worstLate->count, percent, width, height, worstLateAt.c_str(), kFrameBudgetMs,
                    kLateTargetPercent, noop ? "-" : percent <= kLateTargetPercent ? "met" : "MISSED");
    }
    std::printf("start-up ratio: %.2f (median of %zu runs against the bare window's; target <= %.1f: %s)\n",
                startUpRatio, starts.gameMs.size(), kStartUpTarget, startUpRatio <= kStartUpTarget ? "met" : "MISSED");
    // The no-op driver holds none of a real driver's pictures and buffers:
    // its memory says nothing about the game's.
    if (noop) {
        std::printf("peak memory: not measured under GALLIUM_NOOP\n");
    } else {
        double worstMemoryMb = 0;
        std::printf("peak memory over a bare %dx%d window (%.1f MB):", width, height, bareKb / 1024.0);
        for (std::size_t i = 0; i < results.size(); ++i) {
            const double mb = (static_cast<double>(results[i].peakKb) - bareKb) / 1024.0;
            worstMemoryMb = std::max(worstMemoryMb, mb);
            std::printf(" %s %+.1f MB;", kViewTitles[views[i]], mb);
        }
        std::printf(" target <= +%.0f MB: %s\n", kMemoryTargetMb, worstMemoryMb <= kMemoryTargetMb ? "met" : "MISSED");
    }
    return 0;
}
