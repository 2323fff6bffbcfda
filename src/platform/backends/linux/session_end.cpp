#include "platform/backends/linux/session_end.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace {

std::atomic<bool> endRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);  // safe in a signal handler

void onEndSignal(int) { endRequested.store(true, std::memory_order_relaxed); }

}  // namespace

namespace sessionend {

void watch() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a request never makes a file write fail.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGHUP, SIGTERM, SIGINT}) {
        // Started under nohup or in the background of a script: the signal
        // was meant to pass this program by, so it still does.
        struct sigaction previous {};
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}

bool requested() { return endRequested.load(std::memory_order_relaxed); }

}  // namespace sessionend
