// The window's size on the monitor's scale (per-monitor DPI), the smallest
// size a player can drag it to, and full screen over the monitor it is on.
#include <windows.h>

#include "platform/backends/windows/windows_internal.h"
#include "platform/core/window_fit.h"

namespace {

constexpr DWORD kFullScreenStyle = WS_POPUP | winkit::kGlWindowStyle;
// The smallest drawing area a player can drag the window down to.
constexpr int kMinimumClientWidth = 300;
constexpr int kMinimumClientHeight = 150;

struct FullScreen {
    bool on = false;
    WINDOWPLACEMENT windowed{};   // where the window was before full screen
};

FullScreen& fullScreen() {
    static FullScreen f;
    return f;
}

MONITORINFO monitorOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info;
}

}  // namespace

namespace winkit {

// The DPI of the monitor a window is on. GetDpiForWindow and
// AdjustWindowRectExForDpi came with Windows 10 (1607), so they are looked up
// at run time; before that the system DPI is the only one.
UINT windowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = getDpiForWindow != nullptr ? getDpiForWindow(window) : 0;
    if (dpi == 0) {
        HDC dc = GetDC(window);
        dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
        ReleaseDC(window, dc);
    }
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

RECT frameAround(int clientWidth, int clientHeight, DWORD style, UINT dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame{0, 0, clientWidth, clientHeight};
    if (adjustForDpi == nullptr || !adjustForDpi(&frame, style, FALSE, kWindowExStyle, dpi))
        AdjustWindowRectEx(&frame, style, FALSE, kWindowExStyle);
    return frame;
}

// The first size follows the scale factor of the monitor the window opens on
// and stays within its work area, frame included; the window is centred there.
void fitWindowToMonitor(HWND window) {
    const UINT dpi = windowDpi(window);
    const MONITORINFO monitor = monitorOf(window);
    const RECT work = monitor.rcWork;
    const RECT none = frameAround(0, 0, kWindowStyle, dpi);
    const int frameWidth = none.right - none.left, frameHeight = none.bottom - none.top;
    const windowfit::Size client = windowfit::firstWindowSize(
        static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI, (work.right - work.left) - frameWidth,
        (work.bottom - work.top) - frameHeight);
    const int outerWidth = client.width + frameWidth, outerHeight = client.height + frameHeight;
    int x = work.left + ((work.right - work.left) - outerWidth) / 2;
    int y = work.top + ((work.bottom - work.top) - outerHeight) / 2;
    // Keep the title bar reachable on a small screen.
    x = x < work.left ? work.left : x;
    y = y < work.top ? work.top : y;
    SetWindowPos(window, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void limitTrackSize(HWND window, MINMAXINFO* limits) {
    const RECT frame =
        frameAround(kMinimumClientWidth, kMinimumClientHeight, kWindowStyle, windowDpi(window));
    limits->ptMinTrackSize.x = frame.right - frame.left;
    limits->ptMinTrackSize.y = frame.bottom - frame.top;
}

bool isFullScreen() { return fullScreen().on; }

void forgetFullScreen() { fullScreen().on = false; }

// Full screen is a borderless window over the whole monitor it is on, at the
// desktop's own resolution; switching back restores the window as it was.
void toggleFullScreen(HWND window) {
    if (window == nullptr) return;
    FullScreen& f = fullScreen();
    if (!f.on) {
        f.windowed.length = sizeof f.windowed;
        GetWindowPlacement(window, &f.windowed);
        const RECT area = monitorOf(window).rcMonitor;
        f.on = true;
        SetWindowLongPtrW(window, GWL_STYLE, kFullScreenStyle | WS_VISIBLE);
        SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        f.on = false;
        SetWindowLongPtrW(window, GWL_STYLE, kWindowStyle | WS_VISIBLE);
        SetWindowPlacement(window, &f.windowed);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
}

}  // namespace winkit
