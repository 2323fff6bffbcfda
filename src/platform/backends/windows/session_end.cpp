// Windows ending the session (logging off, shutting down, restarting). Every
// top-level window is asked first (WM_QUERYENDSESSION) and told after
// (WM_ENDSESSION); once a program's windows have answered the second, it may
// be ended at any moment, so the save must be written before that answer.
// The game's own thread writes it, and that thread answers the game window's
// messages, so it cannot hold an answer back and save at the same time. A
// thread of its own keeps a hidden top-level window whose answer to
// WM_ENDSESSION waits until the shutdown has written the player's files; the
// game window ends the run, this one holds the session open meanwhile.
#include <windows.h>

#include <atomic>

#include "platform/backends/windows/windows_internal.h"

namespace {

// Longer than a save takes; short of holding a logoff up for good should the
// game's thread be stuck.
constexpr DWORD kWriteWaitMs = 10000;
constexpr const wchar_t* kClassName = L"KESTRAVON session end";

struct Watch {
    HANDLE thread = nullptr;
    HANDLE ready = nullptr;     // the watching window exists (or never will)
    HANDLE written = nullptr;   // manual reset: the shutdown has written
    std::atomic<HWND> window{nullptr};
    std::atomic<DWORD> gameThread{0};
    std::atomic<bool> requested{false};
};

Watch& watch() {
    static Watch w;
    return w;
}

LRESULT CALLBACK watchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Watch& w = watch();
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) {
                w.requested = true;
                // Wakes the game's thread if it sleeps in its message queue.
                PostThreadMessageW(w.gameThread, WM_NULL, 0, 0);
                WaitForSingleObject(w.written, kWriteWaitMs);
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

DWORD WINAPI watchThread(void*) {
    Watch& w = watch();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = watchProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
    // Top-level (a message-only window is never told of a session end),
    // never shown, not on the taskbar.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    w.window = window;
    SetEvent(w.ready);
    if (window != nullptr) {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }
    UnregisterClassW(kClassName, instance);
    return 0;
}

}  // namespace

namespace winkit {

void sessionWatchStart() {
    Watch& w = watch();
    if (w.thread != nullptr) return;
    w.requested = false;
    w.gameThread = GetCurrentThreadId();
    if (w.written == nullptr) w.written = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (w.ready == nullptr) w.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(w.written);
    ResetEvent(w.ready);
    w.thread = CreateThread(nullptr, 0, watchThread, nullptr, 0, nullptr);
    if (w.thread != nullptr) WaitForSingleObject(w.ready, INFINITE);
}

bool sessionEndRequested() { return watch().requested; }

void sessionWatchStop() {
    Watch& w = watch();
    if (w.written != nullptr) SetEvent(w.written);
    if (w.thread == nullptr) return;
    if (HWND window = w.window.exchange(nullptr); window != nullptr)
        PostMessageW(window, WM_CLOSE, 0, 0);
    // The thread may be answering a session end, which ends at once now.
    WaitForSingleObject(w.thread, 2000);
    CloseHandle(w.thread);
    w.thread = nullptr;
}

}  // namespace winkit
