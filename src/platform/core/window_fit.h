// The first size of the game's window: the picture's 1200 x 600 times the
// desktop's scale factor, never larger than the work area (2:1 kept), so a
// high-resolution screen does not show a postage stamp and a small one does
// not get a window it cannot hold. Shared by the window backends.
#pragma once

#include <algorithm>

namespace windowfit {

struct Size {
    int width, height;
};

// scale: the desktop's scale factor (1 at 96 dpi); workWidth/workHeight: the
// room the window's drawing area may take (0 when unknown). Desktops scale in
// quarter steps, and a display's measured DPI is rarely exact (a 100 dpi
// screen is an ordinary one), so the factor goes to the nearest quarter.
constexpr Size firstWindowSize(double scale, int workWidth, int workHeight) {
    if (!(scale >= 1.0) || scale > 8.0) scale = 1.0;
    const int quarters = static_cast<int>(scale * 4.0 + 0.5);
    int height = 150 * quarters;
    if (workWidth > 0) height = std::min(height, workWidth / 2);
    if (workHeight > 0) height = std::min(height, workHeight);
    height = std::max(height, 1);
    return Size{height * 2, height};
}

}  // namespace windowfit
