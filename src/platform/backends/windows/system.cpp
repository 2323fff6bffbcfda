// The kit's system calls on Windows: the window and its OpenGL context made
// and let go, the frame shown, what the player is told, the clock and random
// numbers. The window's messages, keys, size and frame timer have files of
// their own.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/assets/asset_prefetch.h"
#include "platform/audio/sound_bank.h"
#include "platform/backends/windows/windows_internal.h"
#include "platform/core/random.h"
#include "platform/core/start_failure.h"
#include "platform/core/window_request.h"
#include "platform/gl/gl_backend.h"
#include "platform/kit.h"
#include "platform/records/files.h"

namespace {

struct SystemState {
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
    bool running = false;

    KitRandom random;
};

SystemState& sys() {
    static SystemState s;
    return s;
}

HICON loadIcon(HINSTANCE instance, int resource, int sizeMetricX, int sizeMetricY) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resource), IMAGE_ICON,
                                         GetSystemMetrics(sizeMetricX),
                                         GetSystemMetrics(sizeMetricY), LR_DEFAULTCOLOR));
}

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
    wc.lpfnWndProc = winkit::windowProc;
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
    const RECT frame =
        winkit::frameAround(width, height, winkit::kWindowStyle, USER_DEFAULT_SCREEN_DPI);
    HWND window = CreateWindowExW(winkit::kWindowExStyle, s.className.c_str(), title.c_str(),
                                  winkit::kWindowStyle,
                                  CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, s.instance, nullptr);
    if (window != nullptr) winkit::fitWindowToMonitor(window);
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
    winkit::frameTimerStop();
    winkit::gamepadsClose();
    winkit::releaseInstance(s.instanceClaim);
    s.instanceClaim = nullptr;
    s.running = false;
    windowrequest::setKitRunning(false);
}

// Tells the player why the game cannot start, and leaves nothing behind.
int failStart(const std::string& cause) {
    winkit::tellPlayer(startFailureLine(cause));
    releaseAll();
    return -1;
}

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

HWND window() { return sys().window; }
bool isRunning() { return sys().running; }

std::wstring wideFromShiftJis(const std::string& shiftJis) {
    constexpr UINT kShiftJisCodePage = 932;
    return wideFrom(kShiftJisCodePage, shiftJis);
}

std::wstring wideFromUtf8(const std::string& utf8) { return wideFrom(CP_UTF8, utf8); }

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

bool putOnClipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return false;
    bool put = false;
    const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
    if (EmptyClipboard()) {
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes); memory != nullptr) {
            if (void* at = GlobalLock(memory); at != nullptr) {
                std::memcpy(at, text.c_str(), bytes);
                GlobalUnlock(memory);
                // The clipboard owns the memory once it has taken it.
                put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            }
            if (!put) GlobalFree(memory);
        }
    }
    CloseClipboard();
    return put;
}

}  // namespace winkit

namespace kit {

int setWindowText(const char* shiftJisText) {
    if (shiftJisText == nullptr) return -1;
    SystemState& s = sys();
    s.windowText = shiftJisText;
    if (s.window != nullptr) SetWindowTextW(s.window, winkit::wideFromShiftJis(s.windowText).c_str());
    return 0;
}

int setWindowIcon(int resourceId) {
    SystemState& s = sys();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (FindResourceW(instance, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(14)) == nullptr)
        return -1;   // no icon group of that number (RT_GROUP_ICON) in the program
    s.iconResource = resourceId;
    applyIcon();
    return 0;
}

int prefetchAssets(const char* const* paths, int count) {
    prefetch::start(paths, count);
    return 0;
}

int initKit() {
    SystemState& s = sys();
    if (s.running) return 0;
    s.instance = GetModuleHandleW(nullptr);

    const std::wstring title = winkit::wideFromShiftJis(s.windowText);
    s.instanceClaim = winkit::claimInstance(title);
    if (s.instanceClaim == nullptr) return kAnotherCopy;

    if (!registerWindowClass(title)) return failStart("the window class was refused");
    const windowrequest::WindowRequest& request = windowrequest::requested();
    s.window = createWindow(title, request.width, request.height);
    if (s.window == nullptr) return failStart("the window could not be created");
    applyIcon();

    std::string why;
    if (!winkit::createGlContext(s.window, s.gl, why) ||
        !glkit::rendererInit(winkit::glProcAddress, why, glkit::WindowPicture::AlwaysCopied))
        return failStart("OpenGL 3.3 is not available (" + why + "). The graphics card "
                         "maker's driver usually brings it; the one Windows installs by "
                         "itself often does not.");
    winkit::frameTimerStart(request.frameRate);
    winkit::gamepadsOpen();
    audio::bankOpen();

    ShowWindow(s.window, SW_SHOWNORMAL);
    SetForegroundWindow(s.window);
    UpdateWindow(s.window);

    s.running = true;
    windowrequest::setKitRunning(true);
    winkit::messagesReset();
    winkit::sessionWatchStart();
    winkit::forgetFullScreen();
    winkit::keysReset();
    s.random.seed(static_cast<std::uint32_t>(GetTickCount64()));
    return 0;
}

int shutdownKit() {
    SystemState& s = sys();
    prefetch::stop();
    files::releaseLocks();
    const bool wasRunning = s.running;
    if (wasRunning) {
        audio::bankClose();
        glkit::rendererShutdown();
        if (winkit::sessionEnding()) ShutdownBlockReasonDestroy(s.window);
        releaseAll();
    }
    // The game writes its files before it shuts the kit down: a session end
    // waiting for them may go on now.
    winkit::sessionWatchStop();
    return wasRunning ? 0 : -1;
}

int tellPlayer(const char* text) {
    if (text == nullptr) return -1;
    winkit::tellPlayer(text);
    return 0;
}

int answerPlayer(const char* text, int copyable) {
    if (text == nullptr) return -1;
    // Output sent to a file or a pipe (or a terminal under Wine) is handed over.
    const std::string line = std::string(text) + "\n";
    if (HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE); out != nullptr && out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
            written == line.size())
            return 0;
    }
    const std::wstring wide = winkit::wideFromUtf8(text);
    // A window program started from a command prompt writes to the prompt's
    // console. The prompt does not wait for it and has shown its next prompt:
    // the answer starts on a line of its own.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        bool written = false;
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            const std::wstring shown = L"\n" + wide + L"\n";
            DWORD count = 0;
            written = WriteConsoleW(console, shown.data(), static_cast<DWORD>(shown.size()), &count, nullptr) != 0;
            CloseHandle(console);
        }
        FreeConsole();
        if (written) return 0;
    }
    // Started from a shortcut or Explorer: nowhere to print. A link is wanted
    // to be pasted somewhere, and a message box's text cannot be selected.
    const bool copied = copyable != 0 && winkit::putOnClipboard(wide);
    const std::wstring message = copied ? wide + L"\n\n(Copied to the clipboard.)" : wide;
    MessageBoxW(nullptr, message.c_str(), L"KESTRAVON", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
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
    winkit::frameTimerAfterFrame();
    return 0;
}

int readDateTime(DateTime* out) {
    if (out == nullptr) return -1;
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

int randomInt(int n) { return sys().random.next(n); }
std::uint32_t randomSeed() { return sys().random.seedUsed(); }
void seedRandom(std::uint32_t seed) { sys().random.seed(seed); }

}  // namespace kit
