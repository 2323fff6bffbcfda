/*
 * Keeps a list of open SDL controllers and answers whether a key is held by polling their buttons.
 * openPad adds pads, both from the scan in gamepadsOpen and from arrival events; departures and
 * gamepadsClose take them out. gamepadHolds reads the state SDL last updated, so events must keep
 * being pumped for its answers to change.
 */
#include "platform/sdl/gamepads.h"

#include <SDL.h>

#include <vector>

#include "platform/kit.h"

namespace {

struct ButtonKey {
    SDL_GameControllerButton button;
    int scanCode;
};

constexpr ButtonKey kButtonKeys[] = {
    {SDL_CONTROLLER_BUTTON_A, kit::kKeySpace},
    {SDL_CONTROLLER_BUTTON_START, kit::kKeyEnter},
    {SDL_CONTROLLER_BUTTON_B, kit::kKeyLeftShift},
    {SDL_CONTROLLER_BUTTON_Y, kit::kKeyV},
    {SDL_CONTROLLER_BUTTON_BACK, kit::kKeyF1},
};

std::vector<SDL_GameController*>& pads() {
    static std::vector<SDL_GameController*> list;
    return list;
}

void openPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // SDL can also announce pads that the opening scan has already found. Opening one again would
    // list it twice and raise its reference count, so the single close on removal would not
    // release it.
    for (SDL_GameController* pad : pads())
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) pads().push_back(pad);
}

}  // namespace

namespace sdlkit {

void gamepadsOpen() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openPad(i);
}

void gamepadsClose() {
    for (SDL_GameController* pad : pads()) SDL_GameControllerClose(pad);
    pads().clear();
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void gamepadEvent(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // For an arrival `which` is a device index; for a departure it is an instance id, hence
        // the different lookups.
        openPad(event.cdevice.which);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        auto& list = pads();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == event.cdevice.which) {
                SDL_GameControllerClose(*it);
                list.erase(it);
                break;
            }
        }
    }
}

bool gamepadHolds(int scanCode) {
    for (const ButtonKey& mapping : kButtonKeys) {
        if (mapping.scanCode != scanCode) continue;
        for (SDL_GameController* pad : pads())
            if (SDL_GameControllerGetAttached(pad) && SDL_GameControllerGetButton(pad, mapping.button))
                return true;
    }
    return false;
}

}  // namespace sdlkit
