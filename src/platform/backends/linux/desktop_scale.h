// How much the desktop scales what it shows: Xft.dpi where the desktop sets
// it, else the display's own DPI, against 96 dpi. 1 when nothing tells.
#pragma once

namespace sdlkit {

double desktopScale(int displayIndex);

}  // namespace sdlkit
