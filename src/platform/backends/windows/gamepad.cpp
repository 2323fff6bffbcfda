// Gamepads through XInput, loaded at run time (xinput1_4.dll ships with
// Windows 8 and later, xinput9_1_0.dll with Vista and 7), so the game starts
// on a machine with neither and simply has no pads there. A pressed button
// reads as the key it stands for.
#include <windows.h>
#include <xinput.h>

#include <array>
#include <cstdint>

#include "platform/backends/windows/key_codes.h"
#include "platform/backends/windows/windows_internal.h"

namespace {

using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

// Asking an empty slot costs far more than asking a pad, so empty slots are
// asked again about twice a second, and at once after a device change.
constexpr int kEmptySlotRecheckPolls = 30;

struct Pads {
    HMODULE library = nullptr;
    GetStateFunction getState = nullptr;
    std::array<bool, XUSER_MAX_COUNT> connected{};
    int pollsToRecheck = 0;
};

Pads& padSlots() {
    static Pads p;
    return p;
}

}  // namespace

namespace winkit {

void gamepadsOpen() {
    Pads& p = padSlots();
    if (p.library != nullptr) return;
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
        p.library = LoadLibraryW(name);
        if (p.library != nullptr) break;
    }
    if (p.library == nullptr) return;
    p.getState = reinterpret_cast<GetStateFunction>(
        reinterpret_cast<void*>(GetProcAddress(p.library, "XInputGetState")));
    p.connected.fill(false);
    p.pollsToRecheck = 0;
}

void gamepadsClose() {
    Pads& p = padSlots();
    if (p.library != nullptr) FreeLibrary(p.library);
    p = Pads{};
}

void gamepadsDeviceChange() { padSlots().pollsToRecheck = 0; }

void gamepadsPoll(std::array<std::uint8_t, 256>& down) {
    Pads& p = padSlots();
    if (p.getState == nullptr) return;
    const bool recheck = p.pollsToRecheck <= 0;
    p.pollsToRecheck = recheck ? kEmptySlotRecheckPolls : p.pollsToRecheck - 1;
    for (DWORD slot = 0; slot < XUSER_MAX_COUNT; ++slot) {
        if (!p.connected[slot] && !recheck) continue;
        XINPUT_STATE state{};
        // An unplugged pad stops answering: its buttons count as released.
        p.connected[slot] = p.getState(slot, &state) == ERROR_SUCCESS;
        if (!p.connected[slot]) continue;
        for (const pads::ButtonKey& mapping : pads::kButtonKeys)
            if (state.Gamepad.wButtons & xinputButton(mapping.button))
                down[static_cast<std::size_t>(mapping.scanCode)] = 1;
    }
}

}  // namespace winkit
