// The events of each frame: closing, the focus (the pause while another
// window has it), keys by position with the full-screen keys, game
// controllers coming and going, and the pads' buttons merged into the
// frame's key snapshot (core/key_snapshot.h) once the events are read.
#include <SDL.h>

#include <cstddef>

#include "platform/backends/linux/gamepad.h"
#include "platform/backends/linux/key_codes.h"
#include "platform/backends/linux/linux_internal.h"
#include "platform/backends/linux/session_end.h"
#include "platform/core/key_snapshot.h"
#include "platform/core/pad_keys.h"
#include "platform/core/replaced_keys.h"
#include "platform/kit.h"

namespace {

using linuxkit::SystemState;
using linuxkit::sys;

void handleEvent(const SDL_Event& event) {
    SystemState& s = sys();
    linuxkit::gamepadEvent(event);
    if (event.type == SDL_QUIT) {
        s.closed = true;
    } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        const int code = linuxkit::directInputFor(event.key.keysym.scancode);
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (keys::switchesFullScreen(code, alt)) linuxkit::toggleFullScreen(s.window);
        if (code > 0) keys::press(code, alt);
    } else if (event.type == SDL_KEYUP) {
        const int code = linuxkit::directInputFor(event.key.keysym.scancode);
        if (code > 0) keys::release(code);
    } else if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                s.closed = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                s.hadFocus = true;
                s.inactive = false;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Only a window that had the focus can lose it: on a bare X
                // server without a window manager nobody ever gives the focus,
                // and the game must still run there.
                if (s.hadFocus) s.inactive = true;
                break;
            default:
                break;
        }
    }
}

}  // namespace

namespace kit {

int processMessages() {
    SystemState& s = sys();
    if (!s.running) return -1;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
    // While another window has the focus the game waits here, asleep in the
    // event queue, until the focus comes back, the window is closed or the
    // system asks the game to end. A signal does not wake the queue, so the
    // wait looks up a few times a second.
    constexpr int kEndCheckMs = 100;
    while (s.inactive && !s.closed && !sessionend::requested()) {
        if (SDL_WaitEventTimeout(&event, kEndCheckMs) != 0) {
            handleEvent(event);
            while (SDL_PollEvent(&event)) handleEvent(event);
        }
        s.pacer.restart();
    }
    if (sessionend::requested()) s.closed = true;
    keys::Snapshot pads;
    for (const pads::ButtonKey& mapping : pads::kButtonKeys)
        if (linuxkit::gamepadHolds(mapping.scanCode))
            pads.down[static_cast<std::size_t>(mapping.scanCode)] = 1;
    keys::takeSnapshot(&pads);
    return s.closed ? -1 : 0;
}

int keyDown(int scanCode) {
    if (!sys().running) return 0;
    if (int down = 0; keys::replaced(scanCode, down)) return down;
    return keys::frame().isDown(scanCode) ? 1 : 0;
}

}  // namespace kit
