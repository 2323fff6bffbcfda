// The pacing every backend runs after showing a frame: one frame per period of
// the requested rate (paceFrame in pacing.h decides), on the backend's own
// monotonic clock; the backend only waits as long as it is told.
#pragma once

#include <cstdint>

namespace pacing {

// False when KESTRAVON_NO_PACING=1: the frame benchmark measures the raw cost
// of a frame that way, without vsync or frame timer. The game never sets it.
bool wanted();

// How many times the normal rate frames run (kit::setFrameSpeed): 1 normally.
int speed();
void setSpeed(int times);   // 1 to 16

class FramePacer {
public:
    // A new schedule at `frameRate` frames a second (60 when not positive);
    // no waiting at all when pacing is not wanted.
    void start(int frameRate);
    // Whether frames are paced (the backend asks for vsync only then).
    bool on() const { return on_; }
    // Right after a frame was shown, at `nowNs`: how long to wait before the
    // next frame starts, in nanoseconds (0: at once).
    std::int64_t waitAfterFrame(std::int64_t nowNs);
    // After a pause (an inactive window) the next frame starts a new schedule
    // instead of catching up.
    void restart() { deadlineNs_ = 0; }

private:
    bool on_ = true;
    std::int64_t periodNs_ = 1'000'000'000 / 60;
    std::int64_t deadlineNs_ = 0;
};

}  // namespace pacing
