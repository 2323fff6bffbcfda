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

// A browser starts each frame from the display's refresh and cannot wait in
// between: every refresh either runs a frame or lets it pass. Frames are due
// one period apart on a fixed schedule, so a 144 Hz display runs 60 of its
// 144 refreshes a second (every second or third one) and a 120 Hz one every
// other. A refresh up to period / 8 before the due time counts as on time
// (refresh times jitter); one within period / 32 of it re-anchors the
// schedule, as above, so a display of nearly the period runs every refresh.
// A frame a whole period late starts a new schedule: no catch-up.
struct TickStep {
    bool run;                   // run a frame on this refresh
    std::int64_t nextDeadline;  // pass it to the next call
};

// deadline: as returned by the previous call (0 before the first refresh).
// now: this refresh's time. period: the frame period (> 0).
constexpr TickStep paceTick(std::int64_t deadline, std::int64_t now, std::int64_t period) {
    if (deadline == 0) return TickStep{true, now + period};
    if (now < deadline - period / 8) return TickStep{false, deadline};
    const bool hairEarly = now < deadline && now >= deadline - period / 32;
    if (hairEarly || now >= deadline + period) return TickStep{true, now + period};
    return TickStep{true, deadline + period};
}

}  // namespace pacing
