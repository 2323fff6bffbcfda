// The keys a frame sees, kept one way for every backend. A backend reports
// its key messages as they come (press, release) and, once a frame, after
// its messages, takes the frame's snapshot; keyDown answers from that
// snapshot until the next one. A key pressed and released between two
// snapshots reads down in exactly one frame, so a tap shorter than a frame
// is never lost, and a key held reads down in every frame it is held.
#pragma once

#include <array>
#include <cstdint>

#include "platform/kit.h"

namespace keys {

constexpr int kCodeCount = 256;   // DirectInput scan codes

// The 256 key states of one frame: 1 down, 0 up.
struct Snapshot {
    std::array<std::uint8_t, kCodeCount> down{};

    bool isDown(int scanCode) const {
        return scanCode >= 0 && scanCode < kCodeCount &&
               down[static_cast<std::size_t>(scanCode)] != 0;
    }
};

// The keys the game reads, so the keys a run is made of.
inline constexpr int kGameKeys[] = {kit::kKeyEnter, kit::kKeyLeftShift, kit::kKeyV,
                                    kit::kKeyRightShift, kit::kKeySpace, kit::kKeyF1};
// The window's own keys never enter a snapshot: F11, and the Enter of
// Alt+Enter, switch full screen.
constexpr int kKeyF11 = 87;

// Between frames, from the backend's messages. Enter pressed with Alt held
// is the full-screen switch: Enter then reads up until it is released.
void press(int scanCode, bool altHeld = false);
void release(int scanCode);
// Down as far as the messages so far say (not what the frame reads).
bool held(int scanCode);
// Every key let go at once: the focus lost or the page hidden, after which
// no key-up comes. A tap not yet seen by a frame is dropped with them.
void releaseAll();

// Once a frame, after its messages: the frame's snapshot, which keyDown
// answers from until the next one. `alsoDown` holds keys another device holds
// (game controllers); they read down as well.
void takeSnapshot(const Snapshot* alsoDown = nullptr);
// The frame's snapshot, as keyDown reads it (for a run recorder).
const Snapshot& frame();
// Gives this frame's game keys the states `recorded` has, leaving the other
// keys as they are (for a run player, after processMessages).
void replaceGameKeys(const Snapshot& recorded);

// All keys up and nothing pending: the kit starting or ending.
void reset();

}  // namespace keys
