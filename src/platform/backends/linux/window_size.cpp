// The window's first size on the desktop's scale, and full screen.
#include <SDL.h>

#include <algorithm>

#include "platform/backends/linux/desktop_scale.h"
#include "platform/backends/linux/linux_internal.h"
#include "platform/core/window_fit.h"

namespace sdlkit {

// The first window size follows the desktop's scale factor and stays within
// its work area, decorations included.
void fitWindowToDesktop(SDL_Window* window) {
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    const windowfit::Size size = windowfit::firstWindowSize(
        desktopScale(display), usable.w - left - right, usable.h - top - bottom);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (size.width == width && size.height == height) return;
    SDL_SetWindowSize(window, size.width, size.height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

void toggleFullScreen(SDL_Window* window) {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // Full screen takes the current display at the desktop's own resolution.
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace sdlkit
