#include "platform/core/key_snapshot.h"

namespace {

struct Keys {
    std::array<std::uint8_t, keys::kCodeCount> held{};
    // Went down since the last snapshot: the next one reads it down even
    // when it has been let go again meanwhile.
    std::array<std::uint8_t, keys::kCodeCount> pressed{};
    bool enterHidden = false;
    keys::Snapshot frame;
};

Keys& state() {
    static Keys k;
    return k;
}

bool valid(int scanCode) { return scanCode >= 0 && scanCode < keys::kCodeCount; }

}  // namespace

namespace keys {

void press(int scanCode, bool altHeld) {
    if (!valid(scanCode) || scanCode == kKeyF11) return;
    Keys& k = state();
    const auto code = static_cast<std::size_t>(scanCode);
    k.held[code] = 1;
    // The press that switches full screen is the window's, and so are the
    // keyboard's repeats of it while Enter stays down.
    if (scanCode == kit::kKeyEnter && (altHeld || k.enterHidden)) k.enterHidden = true;
    else k.pressed[code] = 1;
}

void release(int scanCode) {
    if (!valid(scanCode)) return;
    Keys& k = state();
    k.held[static_cast<std::size_t>(scanCode)] = 0;
    if (scanCode == kit::kKeyEnter) k.enterHidden = false;
}

bool held(int scanCode) {
    return valid(scanCode) && state().held[static_cast<std::size_t>(scanCode)] != 0;
}

void releaseAll() {
    Keys& k = state();
    k.held.fill(0);
    k.pressed.fill(0);
    k.enterHidden = false;
}

void takeSnapshot(const Snapshot* alsoDown) {
    Keys& k = state();
    for (std::size_t code = 0; code < kCodeCount; ++code) {
        const bool hidden = code == kit::kKeyEnter && k.enterHidden;
        bool down = (k.held[code] && !hidden) || k.pressed[code];
        if (alsoDown != nullptr && alsoDown->down[code]) down = true;
        k.frame.down[code] = down ? 1 : 0;
    }
    k.pressed.fill(0);
}

const Snapshot& frame() { return state().frame; }

void replaceGameKeys(const Snapshot& recorded) {
    Keys& k = state();
    for (int code : kGameKeys) {
        const auto c = static_cast<std::size_t>(code);
        k.frame.down[c] = recorded.down[c];
    }
}

void reset() { state() = Keys{}; }

}  // namespace keys
