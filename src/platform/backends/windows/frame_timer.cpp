// The Windows side of the frame pacing: a monotonic clock, a 1 ms timer
// period and a high-resolution waitable timer to sleep on.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>

#include "platform/backends/windows/windows_internal.h"
#include "platform/core/frame_pacer.h"

namespace {

struct FrameTimer {
    pacing::FramePacer pacer;
    // Read by the tests from another thread while the game waits.
    std::atomic<bool> timerPeriodSet{false};
    bool running = false;
    bool fasterThanDisplay = false;   // the swap interval turned off for it
    HANDLE timer = nullptr;   // high-resolution waitable timer, where offered
};

FrameTimer& frameTimer() {
    static FrameTimer t;
    return t;
}

std::int64_t monotonicNs() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const std::int64_t count = c.QuadPart;
    return count / frequency * 1'000'000'000 + count % frequency * 1'000'000'000 / frequency;
}

void sleepNs(std::int64_t ns) {
    if (ns <= 0) return;
    FrameTimer& t = frameTimer();
    if (t.timer != nullptr) {
        LARGE_INTEGER due;
        due.QuadPart = -(ns / 100);   // relative, in 100 ns units
        if (SetWaitableTimer(t.timer, &due, 0, nullptr, nullptr, FALSE) &&
            WaitForSingleObject(t.timer, INFINITE) == WAIT_OBJECT_0)
            return;
    }
    // timeBeginPeriod(1) makes Sleep good to about a millisecond; the pacing
    // keeps its schedule absolute, so rounding evens out from frame to frame.
    Sleep(static_cast<DWORD>((ns + 500'000) / 1'000'000));
}

}  // namespace

namespace winkit {

void frameTimerStart(int frameRate) {
    FrameTimer& t = frameTimer();
    t.running = true;
    t.timerPeriodSet = timeBeginPeriod(1) == TIMERR_NOERROR;
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
    t.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                     TIMER_ALL_ACCESS);
    t.pacer.start(frameRate);
    t.fasterThanDisplay = false;
    setSwapInterval(t.pacer.on() ? 1 : 0);
}

void frameTimerStop() {
    FrameTimer& t = frameTimer();
    t.running = false;
    if (t.timer != nullptr) {
        CloseHandle(t.timer);
        t.timer = nullptr;
    }
    if (t.timerPeriodSet) {
        timeEndPeriod(1);
        t.timerPeriodSet = false;
    }
}

void frameTimerAfterFrame() {
    FrameTimer& t = frameTimer();
    // Frames faster than the display refreshes (a watched run's fast
    // forward): a swap waiting for the refresh would hold them to its rate.
    if (const bool faster = pacing::speed() > 1; faster != t.fasterThanDisplay) {
        t.fasterThanDisplay = faster;
        setSwapInterval(t.pacer.on() && !faster ? 1 : 0);
    }
    if (!t.pacer.on()) return;
    sleepNs(t.pacer.waitAfterFrame(monotonicNs()));
}

void frameTimerRestart() { frameTimer().pacer.restart(); }

void frameTimerIdle(bool idle) {
    FrameTimer& t = frameTimer();
    if (!t.running) return;
    if (idle && t.timerPeriodSet) {
        timeEndPeriod(1);
        t.timerPeriodSet = false;
    } else if (!idle && !t.timerPeriodSet) {
        t.timerPeriodSet = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
    t.pacer.restart();
}

bool frameTimerPeriodHeld() { return frameTimer().timerPeriodSet; }

}  // namespace winkit
