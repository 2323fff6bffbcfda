// The game's key codes (DirectInput numbering) from Windows key messages, and
// XInput's names for the pad buttons that stand in for keys. Header only, plain data: tested
// without a window on any platform.
#pragma once

#include <cstdint>

#include "platform/core/pad_keys.h"

namespace winkit {

constexpr int kKeyCodeCount = 256;

// The DirectInput code of the key behind a WM_KEYDOWN / WM_KEYUP /
// WM_SYSKEYDOWN / WM_SYSKEYUP message, from its lParam: the scan code in bits
// 16-23, plus 0x80 when bit 24 marks an extended key (right Ctrl, the arrows,
// keypad Enter...). 0 when the message carries no scan code.
constexpr int keyCodeFromMessage(std::uint32_t lParam) {
    const int scan = static_cast<int>((lParam >> 16) & 0xFF);
    const bool extended = ((lParam >> 24) & 1) != 0;
    if (scan == 0) return 0;
    // Num Lock and Pause share scan code 0x45 in key messages, the other way
    // round from DirectInput: Num Lock arrives marked extended, Pause not.
    if (scan == 0x45) return extended ? 0x45 : 0xC5;
    return extended ? (scan | 0x80) : scan;
}

// The XInput button bit (as in XINPUT_GAMEPAD.wButtons) of a pad button.
constexpr std::uint16_t xinputButton(pads::Button button) {
    switch (button) {
        case pads::Button::A: return 0x1000;
        case pads::Button::B: return 0x2000;
        case pads::Button::Y: return 0x8000;
        case pads::Button::Start: return 0x0010;
        case pads::Button::Back: return 0x0020;
    }
    return 0;
}

}  // namespace winkit
