// Frame pacing: at most one frame per period, whatever the display.
//
// Called right after each buffer swap with the monotonic time; says how long
// to wait before the next frame may start, so frames start one period apart.
// Vsync alone is not enough: a 144 Hz monitor, a driver that ignores the swap
// interval or a virtual X server would run the game too fast.
//
// The schedule is never caught up: a frame that ends after the next one was
// due starts a new schedule from its own end, so a slow frame slows the game
// down and the frames after it keep the normal spacing.
//
// A frame that ends only a hair early (within period / 32) counts as on time
// and also re-anchors the schedule. That lets a display refreshing at nearly
// the period (59.94 or 60.05 Hz) run at its own steady rate, one frame per
// refresh, instead of drifting against our clock and dropping a refresh every
// few seconds.
#pragma once

#include <cstdint>

namespace pacing {

struct PaceStep {
    std::int64_t waitNs;        // wait this long before the next frame starts
    std::int64_t nextDeadline;  // earliest start of the frame after that one
};

// deadline: the earliest start of the next frame, as returned by the previous
// call (0 before the first frame). now: the time the swap returned.
// period: the frame period (> 0).
constexpr PaceStep paceFrame(std::int64_t deadline, std::int64_t now, std::int64_t period) {
    if (deadline == 0) return PaceStep{period, now + 2 * period};
    const std::int64_t slack = period / 32;
    if (now >= deadline - slack) return PaceStep{0, now + period};
    return PaceStep{deadline - now, deadline + period};
}

}  // namespace pacing
