// The Linux side of the frame pacing: the monotonic clock, and the sleep
// after each swap until the next frame is due.
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/backends/linux/linux_internal.h"

namespace {

void sleepUntil(std::int64_t whenNs) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(whenNs / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(whenNs % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

namespace linuxkit {

std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void frameTimerAfterFrame() {
    SystemState& s = sys();
    if (s.pacer.on()) {
        const std::int64_t now = monotonicNs();
        if (const std::int64_t wait = s.pacer.waitAfterFrame(now); wait > 0) sleepUntil(now + wait);
    }
}

}  // namespace linuxkit
