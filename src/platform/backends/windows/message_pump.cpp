// The window's messages: closing, focus and minimising (the pause while
// inactive), keys, sizes, the keys Windows would turn into a menu, and the
// message pass of each frame.
#include <windows.h>

#include "platform/backends/windows/windows_internal.h"
#include "platform/kit.h"

namespace {

struct Messages {
    bool closed = false;
    bool hadFocus = false;
    bool inactive = false;
    bool sessionEnding = false;
};

Messages& messages() {
    static Messages m;
    return m;
}

void requestClose() { messages().closed = true; }

// The session ends: the run ends as a close does, and Windows can show why
// the game holds the logoff up meanwhile.
void endSession(HWND window) {
    Messages& m = messages();
    if (!m.sessionEnding && window != nullptr)
        ShutdownBlockReasonCreate(window, L"Saving the record and the score board");
    m.sessionEnding = true;
    requestClose();
}

// Handles what is waiting, and stops at a close: once the run is ending
// nothing more is taken, so a session end is not answered before the
// shutdown has written the save.
void pumpMessages() {
    Messages& m = messages();
    MSG msg;
    while (!m.closed && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            requestClose();
            break;
        }
        DispatchMessageW(&msg);
    }
    if (winkit::sessionEndRequested() && !m.sessionEnding) endSession(winkit::window());
}

}  // namespace

namespace winkit {

void messagesReset() { messages() = Messages{}; }

bool sessionEnding() { return messages().sessionEnding; }

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Messages& m = messages();
    switch (message) {
        case WM_CLOSE:
            requestClose();
            return 0;
        case WM_QUERYENDSESSION:
            // Agreed at once: another program may still cancel the logoff,
            // and then the game plays on. Only the end itself ends the run.
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) endSession(hwnd);
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                // Only a window that had the focus can lose it; a window that
                // never got it (started behind another) runs on.
                if (m.hadFocus) m.inactive = true;
                keysRelease();
            } else {
                m.hadFocus = true;
                m.inactive = HIWORD(wParam) != 0;   // activated while minimised
            }
            return 0;
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED && m.hadFocus) m.inactive = true;
            else if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && GetActiveWindow() == hwnd)
                m.inactive = false;
            return 0;
        case WM_KILLFOCUS:
            keysRelease();
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
            keyMessage(message, wParam, lParam);
            return 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            keyMessage(message, wParam, lParam);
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
        case WM_GETMINMAXINFO:
            limitTrackSize(hwnd, reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_DPICHANGED:
            // Moved to a monitor of another scale: take the size Windows
            // suggests, which keeps the window as large to the eye.
            if (!isFullScreen()) {
                const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
                SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        case WM_SETCURSOR:
            // No pointer over the picture in full screen.
            if (isFullScreen() && LOWORD(lParam) == HTCLIENT) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_DEVICECHANGE:
            gamepadsDeviceChange();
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

}  // namespace winkit

namespace kit {

int processMessages() {
    Messages& m = messages();
    if (!winkit::isRunning()) return -1;
    pumpMessages();
    // While another window has the focus (or the game is minimised) the game
    // waits here, asleep in the message queue, until it is back or closed.
    const bool waits = m.inactive && !m.closed;
    if (waits) winkit::frameTimerIdle(true);
    while (m.inactive && !m.closed) {
        MSG msg;
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            requestClose();
            break;
        }
        DispatchMessageW(&msg);
        pumpMessages();
    }
    if (waits) winkit::frameTimerIdle(false);
    if (!m.closed) winkit::keysSettle();
    return m.closed ? -1 : 0;
}

}  // namespace kit
