// The player's files on Windows: whole-file replacement through a temporary
// file and MoveFileExW, exclusive creation with CREATE_NEW, and the folder
// lock with LockFileEx. Paths are the game's own narrow names, in the
// system's code page as the C library takes them.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/temporary_file.h"

namespace {

std::wstring widePath(const char* path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 1) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

// A virus scanner, an indexer or a sync client may hold a file for a moment;
// these failures are worth another try a little later.
bool momentary(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}
constexpr int kMomentaryRetries = 20;
constexpr DWORD kRetryPauseMs = 50;

bool writeAll(HANDLE file, const void* bytes, std::size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr) || written == 0) return false;
        p += written;
        size -= written;
    }
    return true;
}

// A handle to a new temporary file beside `target`, or INVALID_HANDLE_VALUE.
HANDLE openTemporaryBeside(const std::wstring& target, std::wstring& name) {
    HANDLE file = INVALID_HANDLE_VALUE;
    const bool made = files::createTemporaryBeside(
        target, GetCurrentProcessId(), name, [&file](const std::wstring& candidate) {
            file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) return files::Made::Yes;
            const DWORD error = GetLastError();
            return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? files::Made::NameTaken
                                                                                : files::Made::Failed;
        });
    return made ? file : INVALID_HANDLE_VALUE;
}

std::vector<HANDLE>& heldLocks() {
    static std::vector<HANDLE> handles;
    return handles;
}

}  // namespace

namespace files {

bool replaceWhole(const char* path, const void* bytes, std::size_t size) {
    if (path == nullptr || *path == '\0' || (bytes == nullptr && size > 0)) return false;
    const std::wstring target = widePath(path);
    if (target.empty()) return false;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // A save its owner made read-only stays as it is.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;

    std::wstring temporary;
    HANDLE file = openTemporaryBeside(target, temporary);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = writeAll(file, bytes, size);
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    // MoveFileExW replaces in one step where rename would refuse an existing
    // target; write-through returns only once the move is on the disk.
    bool moved = false;
    for (int attempt = 0; ok && !moved && attempt <= kMomentaryRetries; ++attempt) {
        if (attempt > 0) Sleep(kRetryPauseMs);
        moved = MoveFileExW(temporary.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        if (!moved && !momentary(GetLastError())) break;
    }
    if (!moved) DeleteFileW(temporary.c_str());
    return moved;
}

std::FILE* createNew(const char* path, Created* outcome) {
    Created result = Created::Failed;
    std::FILE* stream = nullptr;
    const std::wstring name = path != nullptr ? widePath(path) : std::wstring();
    if (!name.empty()) {
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // The C stream takes the handle over; closing the stream closes it.
            const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
            if (fd >= 0) stream = _fdopen(fd, "wb");
            if (stream != nullptr) {
                result = Created::New;
            } else {
                if (fd >= 0) _close(fd);
                else CloseHandle(file);
                DeleteFileW(name.c_str());
            }
        } else if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) {
            result = Created::NameTaken;
        }
    }
    if (outcome != nullptr) *outcome = result;
    return stream;
}

Lock lockExclusive(const char* path) {
    const std::wstring name = path != nullptr ? widePath(path) : std::wstring();
    if (name.empty()) return Lock::Unavailable;
    // Other copies open it too, to find it locked; nobody may delete or
    // rename it while it is held, or a copy after that would lock a new file
    // of the same name and run beside this one.
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Someone else's lock file that we may only read still locks.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        file = CreateFileW(name.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Lock::Unavailable;
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const Lock result = GetLastError() == ERROR_LOCK_VIOLATION ? Lock::Busy : Lock::Unavailable;
        CloseHandle(file);
        return result;
    }
    heldLocks().push_back(file);
    return Lock::Held;
}

void releaseLocks() {
    for (HANDLE file : heldLocks()) {
        OVERLAPPED whole{};
        UnlockFileEx(file, 0, 1, 0, &whole);
        CloseHandle(file);
    }
    heldLocks().clear();
}

}  // namespace files
