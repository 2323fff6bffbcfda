// Game controllers as keys: while a mapped button is down on any pad, its key
// reads as down. One table for every backend; each names the buttons in its
// own API (SDL's game controller, XInput, a browser's standard gamepad), where
// A is the bottom face button and B the right one.
#pragma once

#include "platform/kit.h"

namespace pads {

enum class Button { A, B, Y, Start, Back };

struct ButtonKey {
    Button button;
    int scanCode;
};

inline constexpr ButtonKey kButtonKeys[] = {
    {Button::A, kit::kKeySpace},          // thrust
    {Button::Start, kit::kKeyEnter},      // start, next stage
    {Button::B, kit::kKeyLeftShift},      // retry
    {Button::Y, kit::kKeyV},              // camera view
    {Button::Back, kit::kKeyF1},          // screenshot
};

}  // namespace pads
