// The game's key codes (DirectInput numbering) from Windows key messages, and
// the gamepad buttons that stand in for keys. Header only, plain data: tested
// without a window on any platform.
#pragma once

#include <cstdint>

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

// XInput button bits (as in XINPUT_GAMEPAD.wButtons) and the keys they press.
struct PadButtonKey {
    std::uint16_t button;
    int keyCode;
};

inline constexpr PadButtonKey kPadButtonKeys[] = {
    {0x1000, 57},   // A      -> Space: thrust
    {0x0010, 28},   // Start  -> Enter: start, next stage
    {0x2000, 42},   // B      -> Left Shift: retry
    {0x8000, 47},   // Y      -> V: camera view
    {0x0020, 59},   // Back   -> F1: screenshot
};

}  // namespace winkit
