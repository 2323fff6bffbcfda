#include "platform/core/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/core/frame_pacer.h"

namespace {

using pacing::paceFrame;
using pacing::PaceStep;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kPeriod = 1'000'000'000 / 60;  // 16.666 ms

TEST(PaceFrame, SingleDecisions) {
    struct Case {
        const char* what;
        std::int64_t deadline, now;
        std::int64_t wait, next;
    };
    const std::int64_t d = 1000 * kMs;
    const Case cases[] = {
        {"first frame: a full period before the next", 0, d, kPeriod, d + 2 * kPeriod},
        {"early frame waits for its deadline", d, d - 10 * kMs, 10 * kMs, d + kPeriod},
        {"on time: no wait", d, d, 0, d + kPeriod},
        {"a hair early counts as on time", d, d - kPeriod / 40, 0, d - kPeriod / 40 + kPeriod},
        {"just beyond the slack waits", d, d - kPeriod / 16, kPeriod / 16, d + kPeriod},
        {"late: new schedule from now, no catch-up", d, d + 30 * kMs, 0, d + 30 * kMs + kPeriod},
        {"very late (paused window)", d, d + 5000 * kMs, 0, d + 5000 * kMs + kPeriod},
    };
    for (const Case& c : cases) {
        const PaceStep step = paceFrame(c.deadline, c.now, kPeriod);
        EXPECT_EQ(step.waitNs, c.wait) << c.what;
        EXPECT_EQ(step.nextDeadline, c.next) << c.what;
    }
}

// A model of the loop: render, swap (which blocks until the next refresh when
// vsync is on), then pace. Returns the times the frames reached the screen.
std::vector<std::int64_t> simulate(std::int64_t refreshPeriod, std::int64_t refreshPhase,
                                   const std::function<std::int64_t(int)>& renderTime,
                                   int frames) {
    std::vector<std::int64_t> shown;
    std::int64_t t = 5000 * kMs + 123'457;
    std::int64_t deadline = 0;
    for (int k = 0; k < frames; ++k) {
        t += renderTime(k);
        if (refreshPeriod > 0) {
            const std::int64_t since = t - refreshPhase;
            t = refreshPhase + (since + refreshPeriod - 1) / refreshPeriod * refreshPeriod;
        }
        shown.push_back(t);
        const PaceStep step = paceFrame(deadline, t, kPeriod);
        t += step.waitNs;
        deadline = step.nextDeadline;
    }
    return shown;
}

std::int64_t refreshOf(double hz) { return static_cast<std::int64_t>(1e9 / hz); }

TEST(PaceFrame, SixtyFramesASecondOnAnyDisplay) {
    struct Case {
        const char* what;
        double refreshHz;  // 0: no vsync
        std::int64_t render;
    };
    const Case cases[] = {
        {"60 Hz display with vsync", 60.0, 3 * kMs},
        {"144 Hz display with vsync", 144.0, 3 * kMs},
        {"144 Hz display, heavier frames", 144.0, 8 * kMs},
        {"75 Hz display", 75.0, 2 * kMs},
        {"120 Hz display", 120.0, 2 * kMs},
        {"no vsync (virtual X server)", 0.0, 1 * kMs},
        {"no vsync, instant frames", 0.0, 0},
    };
    for (const Case& c : cases) {
        const std::int64_t refresh = c.refreshHz > 0 ? refreshOf(c.refreshHz) : 0;
        const auto shown = simulate(refresh, 777'777, [&](int) { return c.render; }, 601);
        const double seconds = static_cast<double>(shown.back() - shown.front()) / 1e9;
        EXPECT_NEAR(600.0 / seconds, 60.0, 0.2) << c.what;
        // Never a frame too soon: without vsync a full period apart; with it,
        // as many whole refreshes as fit in a period (2 or 3 at 144 Hz).
        const std::int64_t minimum =
            refresh > 0 ? std::max<std::int64_t>(1, kPeriod / refresh) * refresh : kPeriod;
        for (std::size_t i = 1; i < shown.size(); ++i)
            ASSERT_GE(shown[i] - shown[i - 1], minimum) << c.what << ", frame " << i;
    }
}

TEST(PaceFrame, DisplayNearSixtyHertzRunsSteadyAtItsOwnRate) {
    // A "60 Hz" monitor is 59.94 or 60.05 Hz in practice: every frame should
    // take exactly one refresh, no refresh dropped as the two clocks drift.
    for (double hz : {59.94, 60.0, 60.05}) {
        const std::int64_t refresh = refreshOf(hz);
        const auto shown = simulate(refresh, 3 * kMs, [](int) { return 4 * kMs; }, 3000);
        // (The first frame is followed by a full period's wait.)
        for (std::size_t i = 2; i < shown.size(); ++i)
            ASSERT_EQ(shown[i] - shown[i - 1], refresh) << hz << " Hz, frame " << i;
    }
}

TEST(PaceFrame, SlowFramesSlowTheGameWithoutCatchUp) {
    // Every frame takes 25 ms: 40 frames a second, each a full frame apart.
    const auto slow = simulate(0, 0, [](int) { return 25 * kMs; }, 41);
    for (std::size_t i = 2; i < slow.size(); ++i) EXPECT_EQ(slow[i] - slow[i - 1], 25 * kMs);

    // One 100 ms hitch: the next frame starts at once (it is due anyway) and
    // the ones after it keep the normal spacing instead of rushing to make up
    // the lost time.
    const auto hitch = simulate(0, 0, [](int k) { return k == 10 ? 100 * kMs : 1 * kMs; }, 30);
    EXPECT_EQ(hitch[10] - hitch[9], kPeriod + 99 * kMs);  // started on time, ran long
    EXPECT_EQ(hitch[11] - hitch[10], 1 * kMs);
    for (std::size_t i = 12; i < hitch.size(); ++i)
        EXPECT_EQ(hitch[i] - hitch[i - 1], kPeriod) << "frame " << i;
}

void setNoPacing(const char* value) {
#ifdef _WIN32
    _putenv_s("KESTRAVON_NO_PACING", value != nullptr ? value : "");
#else
    if (value != nullptr) setenv("KESTRAVON_NO_PACING", value, 1);
    else unsetenv("KESTRAVON_NO_PACING");
#endif
}

// The pacer every backend runs after a frame: the schedule above on the
// backend's clock, the frame rate asked for, and the benchmark's switch.
TEST(FramePacer, KeepsTheScheduleAtTheRequestedRate) {
    setNoPacing(nullptr);
    struct Case {
        const char* what;
        int frameRate;
        std::int64_t period;
    };
    const Case cases[] = {{"60", 60, kPeriod},
                          {"30", 30, 1'000'000'000 / 30},
                          {"none asked: 60", 0, kPeriod},
                          {"nonsense asked: 60", -5, kPeriod}};
    for (const Case& c : cases) {
        pacing::FramePacer pacer;
        pacer.start(c.frameRate);
        EXPECT_TRUE(pacer.on()) << c.what;
        const std::int64_t t = 1000 * kMs;
        EXPECT_EQ(pacer.waitAfterFrame(t), c.period) << c.what;   // first frame
        // Shown 1 ms after it was due to start: waits the rest of a period.
        EXPECT_EQ(pacer.waitAfterFrame(t + c.period + 1 * kMs), c.period - 1 * kMs) << c.what;
        // After a pause the schedule starts over instead of catching up.
        pacer.restart();
        EXPECT_EQ(pacer.waitAfterFrame(t + 100 * c.period), c.period) << c.what;
    }
}

TEST(FramePacer, BenchmarkSwitchTurnsPacingOff) {
    struct Case {
        const char* value;
        bool paced;
    };
    const Case cases[] = {{nullptr, true}, {"1", false}, {"0", true}, {"yes", true}, {"", true}};
    for (const Case& c : cases) {
        setNoPacing(c.value);
        pacing::FramePacer pacer;
        pacer.start(60);
        EXPECT_EQ(pacer.on(), c.paced) << (c.value != nullptr ? c.value : "(unset)");
        EXPECT_EQ(pacing::wanted(), c.paced);
        EXPECT_EQ(pacer.waitAfterFrame(1000 * kMs) > 0, c.paced);
        EXPECT_EQ(pacer.waitAfterFrame(1001 * kMs) > 0, c.paced);
    }
    setNoPacing(nullptr);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- browser refreshes

using pacing::paceTick;
using pacing::TickStep;

// Refreshes of a display at `hz` with a timestamp jitter of up to `jitterNs`
// (a fixed pattern), over `seconds`; the times of the refreshes that ran a frame.
std::vector<std::int64_t> runTicks(double hz, std::int64_t jitterNs, int seconds) {
    std::vector<std::int64_t> ran;
    const double refresh = 1e9 / hz;
    std::int64_t deadline = 0;
    const int refreshes = static_cast<int>(hz * seconds);
    for (int k = 0; k < refreshes; ++k) {
        const std::int64_t jitter = jitterNs == 0 ? 0 : ((k * 7919) % 201 - 100) * jitterNs / 100;
        const std::int64_t now = 3000 * kMs + static_cast<std::int64_t>(k * refresh) + jitter;
        const TickStep step = paceTick(deadline, now, kPeriod);
        deadline = step.nextDeadline;
        if (step.run) ran.push_back(now);
    }
    return ran;
}

TEST(PaceTick, SixtyFramesASecondOnEveryDisplay) {
    struct Case {
        double hz;
        std::int64_t jitter;
        int minFrames, maxFrames;   // over 60 s
    };
    // Jittered refresh times now and then land a hair early and re-anchor the
    // schedule a little sooner: within 0.3 %.
    const Case cases[] = {
        {60.0, 0, 3599, 3600},          {60.0, kMs / 2, 3599, 3600},
        {59.94, 0, 3596, 3597},         {60.05, 0, 3602, 3603},   // every refresh
        {75.0, 0, 3599, 3601},          {120.0, 0, 3599, 3601},
        {120.0, kMs / 2, 3599, 3610},   {144.0, 0, 3599, 3601},
        {144.0, kMs / 2, 3599, 3610},   {240.0, kMs / 4, 3599, 3610},
        {30.0, 0, 1800, 1800},          // slower displays slow the game: one frame a refresh
    };
    for (const Case& c : cases) {
        const std::vector<std::int64_t> ran = runTicks(c.hz, c.jitter, 60);
        const int frames = static_cast<int>(ran.size());
        EXPECT_GE(frames, c.minFrames) << c.hz << " Hz, jitter " << c.jitter;
        EXPECT_LE(frames, c.maxFrames) << c.hz << " Hz, jitter " << c.jitter;
        // Never two frames closer than the display allows, never a gap of
        // more than one refresh past the period.
        const std::int64_t refresh = static_cast<std::int64_t>(1e9 / c.hz);
        for (std::size_t i = 1; i < ran.size(); ++i) {
            const std::int64_t gap = ran[i] - ran[i - 1];
            EXPECT_LT(gap, kPeriod + refresh + 2 * c.jitter + kMs / 100) << c.hz << " Hz, frame " << i;
        }
    }
}

TEST(PaceTick, SingleDecisions) {
    const std::int64_t d = 1000 * kMs;
    struct Case {
        const char* what;
        std::int64_t deadline, now;
        bool run;
        std::int64_t next;
    };
    const Case cases[] = {
        {"first refresh runs", 0, d, true, d + kPeriod},
        {"well before the due time: passes", d, d - 8 * kMs, false, d},
        {"within the jitter allowance: runs on schedule", d, d - kPeriod / 10, true, d + kPeriod},
        {"a hair early re-anchors", d, d - kPeriod / 40, true, d - kPeriod / 40 + kPeriod},
        {"late: the schedule holds", d, d + 5 * kMs, true, d + kPeriod},
        {"a period late: new schedule, no catch-up", d, d + kPeriod + kMs, true, d + 2 * kPeriod + kMs},
        {"after a hidden tab", d, d + 9000 * kMs, true, d + 9000 * kMs + kPeriod},
    };
    for (const Case& c : cases) {
        const TickStep step = paceTick(c.deadline, c.now, kPeriod);
        EXPECT_EQ(step.run, c.run) << c.what;
        EXPECT_EQ(step.nextDeadline, c.next) << c.what;
    }
}

}  // namespace
