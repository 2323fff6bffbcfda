#include "platform/core/window_settings.h"

#include "platform/kit.h"

namespace {

struct State {
    settings::WindowRequest request;
    bool kitRunning = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

namespace settings {

const WindowRequest& requested() { return state().request; }

void setKitRunning(bool running) { state().kitRunning = running; }

}  // namespace settings

namespace kit {

int setGraphicsMode(int width, int height, int /*colourBits*/, int refreshRate) {
    State& s = state();
    if (s.kitRunning || width <= 0 || height <= 0) return -1;
    s.request.width = width;
    s.request.height = height;
    s.request.frameRate = refreshRate > 0 ? refreshRate : 60;
    return 0;
}

// The kit writes no log file at all, so there is nothing to switch.
int setLogFile(int) { return 0; }

// The game always starts in a window. Full screen is the player's to choose
// (F11, Alt+Enter), never the program's, so asking for it is refused.
int ChangeWindowMode(int windowed) { return windowed ? 0 : -1; }

}  // namespace kit
