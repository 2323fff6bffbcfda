// Window, OpenGL context, message pump, frame pacing, keyboard, clock and
// random numbers of the Windows backend.
#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio/sound_bank.h"
#include "platform/files.h"
#include "platform/gl/gl_backend.h"
#include "platform/kit.h"
#include "platform/pacing.h"
#include "platform/random.h"
#include "platform/session_end.h"
#include "platform/win32/key_codes.h"
#include "platform/win32/win32_internal.h"
#include "platform/window_fit.h"

namespace {

// A window the player can resize and maximise; the picture is scaled into it.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFullScreenStyle = WS_POPUP;
constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW;
// The smallest drawing area a player can drag the window down to.
constexpr int kMinimumClientWidth = 300;
constexpr int kMinimumClientHeight = 150;

struct SystemState {
    // Requested before initialisation.
    int width = glkit::kScreenWidth;
    int height = glkit::kScreenHeight;
    int refreshRate = 60;
    // Requested before initialisation.
    int iconResource = 0;
    std::string windowText;   // Shift-JIS bytes

    HINSTANCE instance = nullptr;
    std::wstring className;
    bool classRegistered = false;
    HWND window = nullptr;
    int drawableWidth = glkit::kScreenWidth;   // the client area, in pixels
    int drawableHeight = glkit::kScreenHeight;
    winkit::GlContext gl;
    HANDLE instanceClaim = nullptr;
    bool timerPeriodSet = false;
    HANDLE frameTimer = nullptr;   // high-resolution waitable timer, where offered

    bool running = false;
    bool closed = false;
    bool hadFocus = false;
    bool inactive = false;
    bool sessionEnding = false;
    bool fullScreen = false;
    WINDOWPLACEMENT windowed{};   // where the window was before full screen
    // Enter went down with Alt (the full-screen switch): the game does not see
    // it until it is released.
    bool enterHidden = false;

    bool pacing = true;
    std::int64_t periodNs = 1'000'000'000 / 60;
    std::int64_t deadlineNs = 0;

    std::array<std::uint8_t, winkit::kKeyCodeCount> keys{};
    std::array<std::uint8_t, winkit::kKeyCodeCount> padKeys{};

    KitRandom random;
};

SystemState& sys() {
    static SystemState s;
    return s;
}

std::int64_t monotonicNs() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const std::int64_t count = c.QuadPart;
    return count / frequency * 1'000'000'000 + count % frequency * 1'000'000'000 / frequency;
}

void sleepNs(std::int64_t ns) {
    if (ns <= 0) return;
    SystemState& s = sys();
    if (s.frameTimer != nullptr) {
        LARGE_INTEGER due;
        due.QuadPart = -(ns / 100);   // relative, in 100 ns units
        if (SetWaitableTimer(s.frameTimer, &due, 0, nullptr, nullptr, FALSE) &&
            WaitForSingleObject(s.frameTimer, INFINITE) == WAIT_OBJECT_0)
            return;
    }
    // timeBeginPeriod(1) makes Sleep good to about a millisecond; the pacing
    // keeps its schedule absolute, so rounding evens out from frame to frame.
    Sleep(static_cast<DWORD>((ns + 500'000) / 1'000'000));
}

void releaseKeys() {
    SystemState& s = sys();
    s.keys.fill(0);
    s.enterHidden = false;
}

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

// The frame a window of the given style adds round its client area.
RECT frameAround(int clientWidth, int clientHeight, DWORD style, UINT dpi) {
    using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame{0, 0, clientWidth, clientHeight};
    if (adjustForDpi == nullptr || !adjustForDpi(&frame, style, FALSE, kWindowExStyle, dpi))
        AdjustWindowRectEx(&frame, style, FALSE, kWindowExStyle);
    return frame;
}

MONITORINFO monitorOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info;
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

// Full screen is a borderless window over the whole monitor it is on, at the
// desktop's own resolution; switching back restores the window as it was.
void toggleFullScreen() {
    SystemState& s = sys();
    HWND window = s.window;
    if (window == nullptr) return;
    if (!s.fullScreen) {
        s.windowed.length = sizeof s.windowed;
        GetWindowPlacement(window, &s.windowed);
        const RECT area = monitorOf(window).rcMonitor;
        s.fullScreen = true;
        SetWindowLongPtrW(window, GWL_STYLE, kFullScreenStyle | WS_VISIBLE);
        SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        s.fullScreen = false;
        SetWindowLongPtrW(window, GWL_STYLE, kWindowStyle | WS_VISIBLE);
        SetWindowPlacement(window, &s.windowed);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    }
}

// F11, and Alt+Enter, switch between the window and full screen. Only the
// first press counts, not the keyboard's repeats (bit 30: already down).
void fullScreenKeys(UINT message, WPARAM virtualKey, LPARAM lParam) {
    SystemState& s = sys();
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool repeat = (lParam & (1 << 30)) != 0;
    const bool alt = (lParam & (1 << 29)) != 0;
    if (virtualKey == VK_RETURN) {
        if (!down) s.enterHidden = false;
        else if (alt) s.enterHidden = true;
    }
    if (!down || repeat) return;
    if (virtualKey == VK_F11 || (virtualKey == VK_RETURN && alt)) toggleFullScreen();
}

void setKey(LPARAM lParam, WPARAM virtualKey, bool down) {
    int code = winkit::keyCodeFromMessage(static_cast<std::uint32_t>(lParam));
    if (code == 0) {
        // A key sent without a scan code (by a program, or a remapping
        // tool): take the scan code the layout gives its virtual key.
        const UINT scan = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC_EX);
        code = winkit::keyCodeFromMessage(((scan & 0xFF) << 16) | ((scan & 0xFF00) ? 1u << 24 : 0u));
    }
    if (code > 0 && code < winkit::kKeyCodeCount) sys().keys[static_cast<std::size_t>(code)] = down;
}

// Windows sends no key-up for the first Shift released while both are down;
// the state the system keeps tells.
void settleShiftKeys() {
    SystemState& s = sys();
    if (s.keys[kit::kKeyLeftShift] && !(GetKeyState(VK_LSHIFT) & 0x8000))
        s.keys[kit::kKeyLeftShift] = 0;
    if (s.keys[kit::kKeyRightShift] && !(GetKeyState(VK_RSHIFT) & 0x8000))
        s.keys[kit::kKeyRightShift] = 0;
}

void requestClose() {
    sys().closed = true;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SystemState& s = sys();
    switch (message) {
        case WM_CLOSE:
            requestClose();
            return 0;
        case WM_QUERYENDSESSION:
            // Logging off or shutting down ends the run as a close does. The
            // frame loop stops taking messages until the save is written, and
            // Windows shows why it waits if that takes a while.
            s.sessionEnding = true;
            ShutdownBlockReasonCreate(hwnd, L"Saving the record and the score board");
            requestClose();
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) requestClose();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                // Only a window that had the focus can lose it; a window that
                // never got it (started behind another) runs on.
                if (s.hadFocus) s.inactive = true;
                releaseKeys();
            } else {
                s.hadFocus = true;
                s.inactive = HIWORD(wParam) != 0;   // activated while minimised
            }
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED && s.hadFocus) s.inactive = true;
            else if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && GetActiveWindow() == hwnd)
                s.inactive = false;
            return 0;
        case WM_KILLFOCUS:
            releaseKeys();
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
            setKey(lParam, wParam, message == WM_KEYDOWN);
            fullScreenKeys(message, wParam, lParam);
            return 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            setKey(lParam, wParam, message == WM_SYSKEYDOWN);
            fullScreenKeys(message, wParam, lParam);
            // Alt+F4 still closes. Everything else stays here: passed on, Alt
            // or F10 would open the system menu and hold the frame loop in it.
            if (message == WM_SYSKEYDOWN && wParam == VK_F4 && (lParam & (1 << 29)))
                return DefWindowProcW(hwnd, message, wParam, lParam);
            return 0;
        case WM_SYSCHAR:
        case WM_MENUCHAR:
            return message == WM_MENUCHAR ? MAKELRESULT(0, MNC_CLOSE) : 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
            break;
        case WM_GETMINMAXINFO: {
            const RECT frame = frameAround(kMinimumClientWidth, kMinimumClientHeight, kWindowStyle,
                                           windowDpi(hwnd));
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize.x = frame.right - frame.left;
            limits->ptMinTrackSize.y = frame.bottom - frame.top;
            return 0;
        }
        case WM_DPICHANGED:
            // Moved to a monitor of another scale: take the size Windows
            // suggests, which keeps the window as large to the eye.
            if (!s.fullScreen) {
                const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        case WM_SETCURSOR:
            // No pointer over the picture in full screen.
            if (s.fullScreen && LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_DEVICECHANGE:
            winkit::gamepadsDeviceChange();
            break;
        case WM_ERASEBKGND:
            return 1;   // OpenGL fills the whole client area
        case WM_PAINT:
            ValidateRect(hwnd, nullptr);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Handles what is waiting, and stops at a close: once the run is ending
// nothing more is taken, so a session end is not answered before the
// shutdown has written the save.
void pumpMessages() {
    SystemState& s = sys();
    MSG msg;
    while (!s.closed && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            requestClose();
            break;
        }
        DispatchMessageW(&msg);
    }
    if (sessionend::requested()) requestClose();
}

HICON loadIcon(HINSTANCE instance, int resource, int sizeMetricX, int sizeMetricY) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resource), IMAGE_ICON,
                                         GetSystemMetrics(sizeMetricX),
                                         GetSystemMetrics(sizeMetricY), LR_DEFAULTCOLOR));
}

// Does nothing until there is both a window and an icon number, so setWindowIcon may come before
// or after initKit. A size that fails to load leaves that icon as it was.
void applyIcon() {
    SystemState& s = sys();
    if (s.window == nullptr || s.iconResource == 0) return;
    HICON big = loadIcon(s.instance, s.iconResource, SM_CXICON, SM_CYICON);
    HICON small = loadIcon(s.instance, s.iconResource, SM_CXSMICON, SM_CYSMICON);
    if (big != nullptr) SendMessageW(s.window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small != nullptr)
        SendMessageW(s.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

bool registerWindowClass(const std::wstring& title) {
    SystemState& s = sys();
    // The class is named after the title, as the one-copy rule names it.
    s.className = title.empty() ? std::wstring(L"KESTRAVON") : title;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = s.instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = s.className.c_str();
    if (s.iconResource != 0) {
        wc.hIcon = loadIcon(s.instance, s.iconResource, SM_CXICON, SM_CYICON);
        wc.hIconSm = loadIcon(s.instance, s.iconResource, SM_CXSMICON, SM_CYSMICON);
    }
    s.classRegistered = RegisterClassExW(&wc) != 0;
    return s.classRegistered;
}

// The window, hidden until it has the size its monitor's scale asks for.
HWND createWindow(const std::wstring& title, int width, int height) {
    SystemState& s = sys();
    const RECT frame = frameAround(width, height, kWindowStyle, USER_DEFAULT_SCREEN_DPI);
    HWND window = CreateWindowExW(kWindowExStyle, s.className.c_str(), title.c_str(), kWindowStyle,
                                  CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, s.instance, nullptr);
    if (window != nullptr) fitWindowToMonitor(window);
    return window;
}

void releaseAll() {
    SystemState& s = sys();
    if (s.window != nullptr) {
        winkit::destroyGlContext(s.window, s.gl);
        DestroyWindow(s.window);
        s.window = nullptr;
    }
    if (s.classRegistered) {
        UnregisterClassW(s.className.c_str(), s.instance);
        s.classRegistered = false;
    }
    if (s.frameTimer != nullptr) {
        CloseHandle(s.frameTimer);
        s.frameTimer = nullptr;
    }
    if (s.timerPeriodSet) {
        timeEndPeriod(1);
        s.timerPeriodSet = false;
    }
    winkit::gamepadsClose();
    winkit::releaseInstance(s.instanceClaim);
    s.instanceClaim = nullptr;
    s.running = false;
}

void startPacing() {
    SystemState& s = sys();
    s.timerPeriodSet = timeBeginPeriod(1) == TIMERR_NOERROR;
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
    s.frameTimer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    // KESTRAVON_NO_PACING=1 lets the frame benchmark measure the raw cost of a
    // frame: no vsync, no frame timer. The game itself never sets it.
    const char* noPacing = std::getenv("KESTRAVON_NO_PACING");
    s.pacing = !(noPacing != nullptr && std::strcmp(noPacing, "1") == 0);
    winkit::setSwapInterval(s.pacing ? 1 : 0);
    s.periodNs = 1'000'000'000 / s.refreshRate;
    s.deadlineNs = 0;
}

// Tells the player why the game cannot start, and leaves nothing behind.
int failStart(const std::string& cause) {
    std::string line = "KESTRAVON cannot start: " + cause;
    if (line.back() != '.') line += '.';
    // Shown before the release, so that the window, if it was made, can own the message box.
    winkit::tellPlayer(line);
    releaseAll();
    return -1;
}

// Converts in two passes: the first call only counts the UTF-16 units, the second fills the
// string. The size is passed explicitly, so no terminator is counted: the Shift-JIS bytes 82 A0
// give length 1. Empty text returns early because MultiByteToWideChar treats size 0 as an error.
std::wstring wideFrom(UINT codePage, const std::string& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

}  // namespace

namespace winkit {

// Already set while initKit is still working, when isRunning is false; null again after
// releaseAll.
HWND window() { return sys().window; }
bool isRunning() { return sys().running; }

std::wstring wideFromShiftJis(const std::string& shiftJis) {
    constexpr UINT kShiftJisCodePage = 932;
    return wideFrom(kShiftJisCodePage, shiftJis);
}

std::wstring wideFromUtf8(const std::string& utf8) { return wideFrom(CP_UTF8, utf8); }

// Writes to standard error when the process has one, then blocks in a message box until the player
// closes it. It also works before there is a window: the box then has no owner.
void tellPlayer(const std::string& utf8Line) {
    if (HANDLE err = GetStdHandle(STD_ERROR_HANDLE); err != nullptr && err != INVALID_HANDLE_VALUE) {
        const std::string line = utf8Line + "\n";
        DWORD written = 0;
        WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    const SystemState& s = sys();
    std::wstring caption = wideFromShiftJis(s.windowText);
    if (caption.empty()) caption = L"KESTRAVON";
    MessageBoxW(s.window, wideFromUtf8(utf8Line).c_str(), caption.c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace winkit

namespace kit {

int setGraphicsMode(int width, int height, int /*colourBits*/, int refreshRate) {
    SystemState& s = sys();
    if (s.running || width <= 0 || height <= 0) return -1;
    s.width = width;
    s.height = height;
    s.refreshRate = refreshRate > 0 ? refreshRate : 60;
    return 0;
}

// The kit writes no log file at all, so there is nothing to switch.
int setLogFile(int) { return 0; }

int setWindowText(const char* shiftJisText) {
    if (shiftJisText == nullptr) return -1;
    SystemState& s = sys();
    s.windowText = shiftJisText;
    // Only the visible title changes on a running game; the mutex and the window class keep the
    // names they got in initKit.
    if (s.window != nullptr) SetWindowTextW(s.window, winkit::wideFromShiftJis(s.windowText).c_str());
    return 0;
}

int setWindowIcon(int resourceId) {
    SystemState& s = sys();
    // Asked for afresh because s.instance is still null before initKit.
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (FindResourceW(instance, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(14)) == nullptr)
        return -1;   // no icon group of that number (RT_GROUP_ICON) in the program
    // Stored only after the resource was found, so a wrong number leaves the earlier icon in
    // place.
    s.iconResource = resourceId;
    applyIcon();
    return 0;
}

// The game always runs in a window; full screen is not offered.
int ChangeWindowMode(int windowed) { return windowed ? 0 : -1; }

int initKit() {
    SystemState& s = sys();
    if (s.running) return 0;
    s.instance = GetModuleHandleW(nullptr);
    sessionend::watch();

    const std::wstring title = winkit::wideFromShiftJis(s.windowText);
    s.instanceClaim = winkit::claimInstance(title);
    if (s.instanceClaim == nullptr) return kAnotherCopy;

    if (!registerWindowClass(title)) return failStart("the window class was refused");
    s.window = createWindow(title, s.width, s.height);
    if (s.window == nullptr) return failStart("the window could not be created");
    applyIcon();

    std::string why;
    if (!winkit::createGlContext(s.window, s.gl, why) || !glkit::rendererInit(winkit::glProcAddress, why))
        return failStart("OpenGL 3.3 is not available (" + why + "). The graphics card "
                         "maker's driver usually brings it; the one Windows installs by "
                         "itself often does not");
    startPacing();
    winkit::gamepadsOpen();
    audio::bankOpen();

    ShowWindow(s.window, SW_SHOWNORMAL);
    SetForegroundWindow(s.window);
    UpdateWindow(s.window);

    s.running = true;
    s.closed = false;
    s.hadFocus = false;
    s.inactive = false;
    s.sessionEnding = false;
    s.fullScreen = false;
    s.enterHidden = false;
    s.keys.fill(0);
    s.padKeys.fill(0);
    s.random.seed(static_cast<std::uint32_t>(GetTickCount64()));
    return 0;
}

int processMessages() {
    SystemState& s = sys();
    if (!s.running) return -1;
    pumpMessages();
    // While another window has the focus (or the game is minimised) the game
    // waits here, asleep in the message queue, until it is back or closed.
    while (s.inactive && !s.closed) {
        MSG msg;
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            requestClose();
            break;
        }
        DispatchMessageW(&msg);
        pumpMessages();
        s.deadlineNs = 0;
    }
    if (!s.closed) {
        settleShiftKeys();
        s.padKeys.fill(0);
        winkit::gamepadsPoll(s.padKeys);
    }
    return s.closed ? -1 : 0;
}

int shutdownKit() {
    SystemState& s = sys();
    files::releaseLocks();
    const bool wasRunning = s.running;
    if (wasRunning) {
        audio::bankClose();
        glkit::rendererShutdown();
        if (s.sessionEnding) ShutdownBlockReasonDestroy(s.window);
        releaseAll();
    }
    // The game writes its files before it shuts the kit down.
    winkit::sessionEndWritten();
    return wasRunning ? 0 : -1;
}

int tellPlayer(const char* text) {
    if (text == nullptr) return -1;
    winkit::tellPlayer(text);
    return 0;
}

int presentFrame() {
    SystemState& s = sys();
    if (!s.running) return -1;
    // A minimised window has no client area; the picture keeps the size it
    // had, so the renderer does not switch targets for one frame.
    RECT client{};
    GetClientRect(s.window, &client);
    if (client.right > client.left && client.bottom > client.top) {
        s.drawableWidth = client.right - client.left;
        s.drawableHeight = client.bottom - client.top;
    }
    glkit::rendererPresent(s.drawableWidth, s.drawableHeight);
    SwapBuffers(s.gl.dc);
    if (s.pacing) {
        const std::int64_t now = monotonicNs();
        const pacing::PaceStep step = pacing::paceFrame(s.deadlineNs, now, s.periodNs);
        sleepNs(step.waitNs);
        s.deadlineNs = step.nextDeadline;
    }
    return 0;
}

int keyDown(int scanCode) {
    SystemState& s = sys();
    if (!s.running || scanCode < 0 || scanCode >= winkit::kKeyCodeCount) return 0;
    // The state as of this frame's processMessages: asking the message queue
    // again for every test would cost more than a key press can gain (a
    // round trip to the server under Wine).
    const auto code = static_cast<std::size_t>(scanCode);
    const bool key = s.keys[code] && !(scanCode == kit::kKeyEnter && s.enterHidden);
    return (key || s.padKeys[code]) ? 1 : 0;
}

int readDateTime(DateTime* out) {
    if (out == nullptr) return -1;
    // One call fills all the fields, so they belong to the same moment even at midnight.
    SYSTEMTIME local{};
    GetLocalTime(&local);
    out->year = local.wYear;
    out->month = local.wMonth;
    out->day = local.wDay;
    out->hour = local.wHour;
    out->minute = local.wMinute;
    out->second = local.wSecond;
    return 0;
}

// The seed is set in initKit, so numbers drawn before it do not depend on the clock.
int randomInt(int n) { return sys().random.next(n); }

}  // namespace kit
