/*
 * Turns a frame rate and a speed factor into the wait after each shown frame, carrying one
 * deadline from call to call.
 */
#include "platform/core/frame_pacer.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/pacing.h"
#include "platform/kit.h"

namespace pacing {

bool wanted() {
    const char* noPacing = std::getenv("KESTRAVON_NO_PACING");
    return !(noPacing != nullptr && std::strcmp(noPacing, "1") == 0);
}

void FramePacer::start(int frameRate) {
    on_ = wanted();
    periodNs_ = 1'000'000'000 / (frameRate > 0 ? frameRate : 60);
    deadlineNs_ = 0;
}

namespace {
int frameSpeed = 1;
}  // namespace

int speed() { return frameSpeed; }
void setSpeed(int times) { frameSpeed = times < 1 ? 1 : (times > 16 ? 16 : times); }

std::int64_t FramePacer::waitAfterFrame(std::int64_t nowNs) {
    if (!on_) return 0;
    // Dividing here makes a speed change count from the next call: at 60 frames a second, speed 2
    // cuts the period from 16,666,666 ns to 8,333,333.
    const PaceStep step = paceFrame(deadlineNs_, nowNs, periodNs_ / frameSpeed);
    deadlineNs_ = step.nextDeadline;
    return step.waitNs;
}

}  // namespace pacing

namespace kit {

void setFrameSpeed(int times) { pacing::setSpeed(times); }

}  // namespace kit
