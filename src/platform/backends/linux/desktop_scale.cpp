/*
 * Turns the desktop's DPI into a factor, so 144 dpi gives 1.5. SDL's video must be running before
 * the call, because the driver name is null until then.
 */
#include "platform/backends/linux/desktop_scale.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr double kBaseDpi = 96.0;

// The desktop's own setting, as the X resources hold it ("Xft.dpi: 144").
double xftDpi() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 0.0;
    double dpi = 0.0;
    // The resource string belongs to the connection, so it is parsed before XCloseDisplay. If
    // several lines match, the last one wins.
    if (const char* resources = XResourceManagerString(display)) {
        for (const char* line = resources; line != nullptr && *line != '\0';) {
            const char* end = std::strchr(line, '\n');
            if (std::strncmp(line, "Xft.dpi:", 8) == 0) dpi = std::strtod(line + 8, nullptr);
            line = end != nullptr ? end + 1 : nullptr;
        }
    }
    XCloseDisplay(display);
    return dpi;
}

}  // namespace

namespace sdlkit {

double desktopScale(int displayIndex) {
    double dpi = 0.0;
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) dpi = xftDpi();
    // Written as a negation so that a NaN from strtod also falls through to SDL.
    if (!(dpi > 0.0)) {
        float diagonal = 0.0f, horizontal = 0.0f, vertical = 0.0f;
        if (SDL_GetDisplayDPI(displayIndex, &diagonal, &horizontal, &vertical) == 0) dpi = vertical;
    }
    return dpi > 0.0 ? dpi / kBaseDpi : 1.0;
}

}  // namespace sdlkit
