// One copy of the game per desktop session: a named mutex in the session's
// own namespace, named after the window text. Windows drops it when the
// process ends, however it ends.
#include <windows.h>

#include <string>

#include "platform/backends/windows/windows_internal.h"

namespace winkit {

HANDLE claimInstance(const std::wstring& windowText) {
    // Backslashes would name folders of the object namespace.
    std::wstring name = L"Local\\" + windowText;
    for (std::size_t i = 6; i < name.size(); ++i)
        if (name[i] == L'\\') name[i] = L'/';
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
    if (mutex == nullptr) return nullptr;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

void releaseInstance(HANDLE claim) {
    if (claim == nullptr) return;
    ReleaseMutex(claim);
    CloseHandle(claim);
}

}  // namespace winkit
