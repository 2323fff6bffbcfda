// The player's files on Windows: whole-file replacement through a temporary
// file and MoveFileExW, exclusive creation with CREATE_NEW, and the folder
// lock with LockFileEx. Paths are the game's own narrow names, in the
// system's code page as the C library takes them.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/records/files.h"
#include "platform/records/temporary_file.h"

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

// The C library's word for a system error, for the caller's message.
int errnoFor(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE: return ENOENT;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME: return EINVAL;
        default: return EIO;
    }
}

bool failWith(DWORD error) {
    errno = errnoFor(error);
    return false;
}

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

struct HeldLock {
    HANDLE file;
    std::wstring made;   // the file's name when this process created it
};

std::vector<HeldLock>& heldLocks() {
    static std::vector<HeldLock> locks;
    return locks;
}

}  // namespace

namespace files {

bool makeFolder(const char* path) {
    const std::wstring wide = widePath(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    errno = error == ERROR_ALREADY_EXISTS ? ENOTDIR : (error == ERROR_ACCESS_DENIED ? EACCES : ENOENT);
    return false;
}

bool replaceWhole(const char* path, const void* bytes, std::size_t size) {
    if (path == nullptr || *path == '\0' || (bytes == nullptr && size > 0))
        return failWith(ERROR_INVALID_PARAMETER);
    const std::wstring target = widePath(path);
    if (target.empty()) return failWith(ERROR_INVALID_PARAMETER);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    // A save its owner made read-only stays as it is.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return failWith(ERROR_ACCESS_DENIED);

    std::wstring temporary;
    HANDLE file = openTemporaryBeside(target, temporary);
    if (file == INVALID_HANDLE_VALUE) return failWith(GetLastError());
    bool ok = writeAll(file, bytes, size);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (!FlushFileBuffers(file) && ok) {
        ok = false;
        error = GetLastError();
    }
    if (!CloseHandle(file) && ok) {
        ok = false;
        error = GetLastError();
    }
    // MoveFileExW replaces in one step where rename would refuse an existing
    // target; write-through returns only once the move is on the disk.
    bool moved = false;
    for (int attempt = 0; ok && !moved && attempt <= kMomentaryRetries; ++attempt) {
        if (attempt > 0) Sleep(kRetryPauseMs);
        moved = MoveFileExW(temporary.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        if (!moved) error = GetLastError();
        if (!moved && !momentary(error)) break;
    }
    if (moved) return true;
    DeleteFileW(temporary.c_str());
    return failWith(error);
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
    const bool made = file != INVALID_HANDLE_VALUE && GetLastError() != ERROR_ALREADY_EXISTS;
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
    heldLocks().push_back(HeldLock{file, made ? name : std::wstring()});
    return Lock::Held;
}

void releaseLocks() {
    for (const HeldLock& held : heldLocks()) {
        OVERLAPPED whole{};
        UnlockFileEx(held.file, 0, 1, 0, &whole);
        CloseHandle(held.file);
    }
    heldLocks().clear();
}

void releaseLocksLeavingNothing() {
    std::vector<std::wstring> made;
    for (const HeldLock& held : heldLocks())
        if (!held.made.empty()) made.push_back(held.made);
    releaseLocks();
    // A copy that opened the file meanwhile keeps it: its handle does not
    // share deleting, so the file stays for as long as that copy needs it.
    for (const std::wstring& name : made) DeleteFileW(name.c_str());
}

}  // namespace files
