// Keys by scan code from the window's key messages, the full-screen keys, and
// the pads merged in, as keyDown reads them.
#include <windows.h>

#include <array>
#include <cstdint>

#include "platform/backends/windows/key_codes.h"
#include "platform/backends/windows/windows_internal.h"
#include "platform/kit.h"

namespace {

struct Keyboard {
    std::array<std::uint8_t, winkit::kKeyCodeCount> keys{};
    std::array<std::uint8_t, winkit::kKeyCodeCount> padKeys{};
    // Enter went down with Alt (the full-screen switch): the game does not see
    // it until it is released.
    bool enterHidden = false;
};

Keyboard& keyboard() {
    static Keyboard k;
    return k;
}

void setKey(LPARAM lParam, WPARAM virtualKey, bool down) {
    int code = winkit::keyCodeFromMessage(static_cast<std::uint32_t>(lParam));
    if (code == 0) {
        // A key sent without a scan code (by a program, or a remapping
        // tool): take the scan code the layout gives its virtual key.
        const UINT scan = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC_EX);
        code = winkit::keyCodeFromMessage(((scan & 0xFF) << 16) | ((scan & 0xFF00) ? 1u << 24 : 0u));
    }
    if (code > 0 && code < winkit::kKeyCodeCount) keyboard().keys[static_cast<std::size_t>(code)] = down;
}

// F11, and Alt+Enter, switch between the window and full screen. Only the
// first press counts, not the keyboard's repeats (bit 30: already down).
void fullScreenKeys(UINT message, WPARAM virtualKey, LPARAM lParam) {
    Keyboard& k = keyboard();
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool repeat = (lParam & (1 << 30)) != 0;
    const bool alt = (lParam & (1 << 29)) != 0;
    if (virtualKey == VK_RETURN) {
        if (!down) k.enterHidden = false;
        else if (alt) k.enterHidden = true;
    }
    if (!down || repeat) return;
    if (virtualKey == VK_F11 || (virtualKey == VK_RETURN && alt)) winkit::toggleFullScreen(winkit::window());
}

// Windows sends no key-up for the first Shift released while both are down;
// the state the system keeps tells.
void settleShiftKeys() {
    Keyboard& k = keyboard();
    if (k.keys[kit::kKeyLeftShift] && !(GetKeyState(VK_LSHIFT) & 0x8000))
        k.keys[kit::kKeyLeftShift] = 0;
    if (k.keys[kit::kKeyRightShift] && !(GetKeyState(VK_RSHIFT) & 0x8000))
        k.keys[kit::kKeyRightShift] = 0;
}

}  // namespace

namespace winkit {

void keysReset() {
    Keyboard& k = keyboard();
    k.keys.fill(0);
    k.padKeys.fill(0);
    k.enterHidden = false;
}

void keysRelease() {
    Keyboard& k = keyboard();
    k.keys.fill(0);
    k.enterHidden = false;
}

void keyMessage(UINT message, WPARAM virtualKey, LPARAM lParam) {
    setKey(lParam, virtualKey, message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
    fullScreenKeys(message, virtualKey, lParam);
}

void keysSettle() {
    Keyboard& k = keyboard();
    settleShiftKeys();
    k.padKeys.fill(0);
    gamepadsPoll(k.padKeys);
}

}  // namespace winkit

namespace kit {

int keyDown(int scanCode) {
    if (!winkit::isRunning() || scanCode < 0 || scanCode >= winkit::kKeyCodeCount) return 0;
    const Keyboard& k = keyboard();
    // The state as of this frame's processMessages: asking the message queue
    // again for every test would cost more than a key press can gain (a
    // round trip to the server under Wine).
    const auto code = static_cast<std::size_t>(scanCode);
    const bool key = k.keys[code] && !(scanCode == kKeyEnter && k.enterHidden);
    return (key || k.padKeys[code]) ? 1 : 0;
}

}  // namespace kit
