/*
 * Keeps a list of open SDL controllers and answers whether a scan code is held by one of their
 * buttons. Pads enter the list through the start-up scan or an arrival event and leave it on a
 * removal event or at close. Nothing is cached between queries: each one reads SDL's current
 * button state, so events must be pumped for it to change.
 */
#include "platform/backends/linux/gamepad.h"

#include <SDL.h>

#include <vector>

#include "platform/core/pad_keys.h"

namespace {

constexpr SDL_GameControllerButton sdlButton(pads::Button button) {
    switch (button) {
        case pads::Button::A: return SDL_CONTROLLER_BUTTON_A;
        case pads::Button::B: return SDL_CONTROLLER_BUTTON_B;
        case pads::Button::Y: return SDL_CONTROLLER_BUTTON_Y;
        case pads::Button::Start: return SDL_CONTROLLER_BUTTON_START;
        case pads::Button::Back: return SDL_CONTROLLER_BUTTON_BACK;
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

// Owns the open handles: a pad in this list still has to be closed, and is listed once.
std::vector<SDL_GameController*>& openPads() {
    static std::vector<SDL_GameController*> list;
    return list;
}

// Takes a device index, which shifts as devices come and go, so duplicates are recognised by
// instance ID. SDL also announces pads already present at start-up, which the scan has opened by
// then.
void openPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* pad : openPads())
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) openPads().push_back(pad);
}

}  // namespace

namespace sdlkit {

void gamepadsOpen() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openPad(i);
}

void gamepadsClose() {
    // Handles are closed while the subsystem is still up, then cleared so that no dangling pointer
    // is left.
    for (SDL_GameController* pad : openPads()) SDL_GameControllerClose(pad);
    openPads().clear();
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The field `which` holds a device index on arrival but an instance ID on removal.
void gamepadEvent(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        openPad(event.cdevice.which);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        auto& list = openPads();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == event.cdevice.which) {
                SDL_GameControllerClose(*it);
                list.erase(it);
                // The erase invalidates the iterator, so the loop must stop here.
                break;
            }
        }
    }
}

bool gamepadHolds(int scanCode) {
    for (const pads::ButtonKey& mapping : pads::kButtonKeys) {
        // Keeps looking after a match that is not pressed, since several buttons may share a scan
        // code.
        if (mapping.scanCode != scanCode) continue;
        const SDL_GameControllerButton button = sdlButton(mapping.button);
        for (SDL_GameController* pad : openPads())
            if (SDL_GameControllerGetAttached(pad) && SDL_GameControllerGetButton(pad, button))
                return true;
    }
    return false;
}

}  // namespace sdlkit
