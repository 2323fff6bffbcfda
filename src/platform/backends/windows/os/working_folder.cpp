// The working folder on Windows. The zip is the install: kestravon.exe with
// DATA and the first save beside it. Started where the game's DATA is (a
// double click in the unpacked folder, a shortcut's default "Start in") the
// game works right there. Started from anywhere else (a command prompt in
// another folder, a full path from Win+R, a shortcut with another "Start
// in") it works in the folder of its own exe. Where that folder cannot be
// written (a zip unpacked under C:\Program Files: a 64-bit program gets no
// write redirection there), the save, the score board and screenshots go to
// %LOCALAPPDATA%\KESTRAVON, seeded with the first save, and DATA is read
// from beside the exe.
#include <windows.h>

#include <string>

#include "platform/assets/asset_folder.h"
#include "platform/backends/windows/windows_internal.h"
#include "platform/records/first_save.h"
#include "platform/records/working_folder.h"

namespace {

constexpr const wchar_t* kSaveFileName = L"SD.kestravon";
constexpr const wchar_t* kPlayerFolderName = L"KESTRAVON";

std::wstring ownFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);   // cut short: a longer path than MAX_PATH
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Tried for real: the folder's attributes and access lists do not tell
// whether this user may create files in it.
bool canWriteIn(const std::wstring& folder) {
    const std::wstring probe =
        folder + L"\\.kestravon-write-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

std::wstring environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

std::string inCodePage(const std::wstring& wide, bool& lossy) {
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, &lost);
    lossy = lost != FALSE;
    if (size <= 1) return {};
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(size) - 1);
    return narrow;
}

// The game's narrow paths are in the system's code page, as the C library
// takes them. A name the code page cannot spell is taken in its short (8.3)
// form, where the volume keeps one; empty when neither will do.
std::string narrowPath(const std::wstring& wide) {
    bool lossy = false;
    std::string narrow = inCodePage(wide, lossy);
    if (!lossy) return narrow;
    std::wstring shortPath(MAX_PATH, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shortPath.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    shortPath.resize(length);
    narrow = inCodePage(shortPath, lossy);
    return lossy ? std::string() : narrow;
}

}  // namespace

void enterWorkingFolder(bool seedSave) {
    // Only the game's own DATA (the build's marker inside) makes the current
    // folder the working folder.
    if (holdsGameData(std::string())) return;
    const std::wstring own = ownFolder();
    if (own.empty()) return;
    if (canWriteIn(own)) {
        SetCurrentDirectoryW(own.c_str());
        return;
    }
    // Read-only beside the exe: DATA from there, the player's files elsewhere.
    setAssetFolder(narrowPath(own));
    const std::wstring base = environment(L"LOCALAPPDATA");
    const std::wstring folder = base + L"\\" + kPlayerFolderName;
    std::string problem;
    if (base.empty()) {
        problem = "LOCALAPPDATA is not set";
    } else if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        problem = "cannot create the folder " + narrowPath(folder);
    } else if (!SetCurrentDirectoryW(folder.c_str())) {
        problem = "cannot enter the folder " + narrowPath(folder);
    } else if (!seedSave) {
        return;
    } else {
        // Without the first save the records start from nothing, and are kept.
        const std::string save = narrowPath(kSaveFileName);
        const std::string seeding = records::seedFirstSave(narrowPath(own) + "\\" + save, save.c_str());
        if (!seeding.empty())
            winkit::tellPlayer("KESTRAVON: " + seeding + " into " + narrowPath(folder) + ".");
        return;
    }
    // Beside the exe it plays as in any folder it may not write to.
    SetCurrentDirectoryW(own.c_str());
    winkit::tellPlayer("KESTRAVON cannot keep its records: " + problem +
                       ". The game runs, but saves nothing.");
}
