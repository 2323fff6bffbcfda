// The console asking the game to end (Ctrl+C, Ctrl+Break, the console window
// closed, logging off) where the game has a console. Windows runs the handler
// on a thread of its own and ends the process once a close event's handler
// returns, so the handler asks the frame loop to end and then waits for the
// shutdown to have written the save and the score board.
#include <windows.h>

#include <atomic>

#include "platform/session_end.h"
#include "platform/win32/win32_internal.h"

namespace {

std::atomic<bool> g_requested{false};
std::atomic<DWORD> g_gameThread{0};
HANDLE g_written = nullptr;   // manual-reset event: the shutdown has written

// Windows allows a close handler about five seconds.
constexpr DWORD kCloseWaitMs = 4500;

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            g_requested.store(true);
            // Wakes the game's thread if it sleeps in the message queue.
            if (const DWORD thread = g_gameThread.load(); thread != 0)
                PostThreadMessageW(thread, WM_NULL, 0, 0);
            if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && g_written != nullptr)
                WaitForSingleObject(g_written, kCloseWaitMs);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

namespace sessionend {

void watch() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_gameThread.store(GetCurrentThreadId());
    g_written = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool requested() { return g_requested.load(); }

}  // namespace sessionend

namespace winkit {

void sessionEndWritten() {
    if (g_written != nullptr) SetEvent(g_written);
}

}  // namespace winkit
