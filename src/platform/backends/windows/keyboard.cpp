// Keys by scan code from the window's key messages, the full-screen keys, and
// the pads merged in, into the frame's key snapshot (core/key_snapshot.h).
#include <windows.h>

#include <cstdint>

#include "platform/backends/windows/key_codes.h"
#include "platform/backends/windows/windows_internal.h"
#include "platform/core/key_snapshot.h"
#include "platform/core/replaced_keys.h"
#include "platform/kit.h"

namespace {

void setKey(LPARAM lParam, WPARAM virtualKey, bool down) {
    int code = winkit::keyCodeFromMessage(static_cast<std::uint32_t>(lParam));
    if (code == 0) {
        // A key sent without a scan code (by a program, or a remapping
        // tool): take the scan code the layout gives its virtual key.
        const UINT scan = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC_EX);
        code = winkit::keyCodeFromMessage(((scan & 0xFF) << 16) | ((scan & 0xFF00) ? 1u << 24 : 0u));
    }
    if (code <= 0 || code >= winkit::kKeyCodeCount) return;
    if (down) keys::press(code, (lParam & (1 << 29)) != 0);
    else keys::release(code);
}

// F11, and Alt+Enter, switch between the window and full screen. Only the
// first press counts, not the keyboard's repeats (bit 30: already down).
void fullScreenKeys(UINT message, WPARAM virtualKey, LPARAM lParam) {
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool repeat = (lParam & (1 << 30)) != 0;
    const bool alt = (lParam & (1 << 29)) != 0;
    if (!down || repeat) return;
    if (virtualKey == VK_F11 || (virtualKey == VK_RETURN && alt)) winkit::toggleFullScreen(winkit::window());
}

// Windows sends no key-up for the first Shift released while both are down;
// the state the system keeps tells.
void settleShiftKeys() {
    if (keys::held(kit::kKeyLeftShift) && !(GetKeyState(VK_LSHIFT) & 0x8000))
        keys::release(kit::kKeyLeftShift);
    if (keys::held(kit::kKeyRightShift) && !(GetKeyState(VK_RSHIFT) & 0x8000))
        keys::release(kit::kKeyRightShift);
}

}  // namespace

namespace winkit {

void keysReset() { keys::reset(); }

void keysRelease() { keys::releaseAll(); }

void keyMessage(UINT message, WPARAM virtualKey, LPARAM lParam) {
    setKey(lParam, virtualKey, message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
    fullScreenKeys(message, virtualKey, lParam);
}

void keysSettle() {
    settleShiftKeys();
    keys::Snapshot pads;
    gamepadsPoll(pads.down);
    keys::takeSnapshot(&pads);
}

}  // namespace winkit

namespace kit {

int keyDown(int scanCode) {
    if (!winkit::isRunning()) return 0;
    if (int down = 0; keys::replaced(scanCode, down)) return down;
    return keys::frame().isDown(scanCode) ? 1 : 0;
}

}  // namespace kit
