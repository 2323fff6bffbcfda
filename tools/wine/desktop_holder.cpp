// Keeps the Wine prefix's desktop open between the programs of a test run.
// Wine closes a desktop about a second after its last program has gone; a
// program that starts in that second finds the desktop going away and cannot
// make a window. Held by this program for the whole run, the desktop never
// closes. Started by wine-run, which waits for READY_FILE: it is written once
// a top-level window has been made, so the desktop takes windows.
//   desktop_holder.exe READY_FILE
#include <windows.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr || count < 2) return 2;
    // A window that is never shown and gets no session messages keeps the
    // desktop in use.
    HWND holder = nullptr;
    for (int attempt = 0; attempt < 600 && holder == nullptr; ++attempt) {
        HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     instance, nullptr);
        if (probe != nullptr) {
            DestroyWindow(probe);
            holder = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     instance, nullptr);
        }
        if (holder == nullptr) Sleep(50);
    }
    if (holder == nullptr) return 1;
    HANDLE ready = CreateFileW(args[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
