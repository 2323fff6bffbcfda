#include "platform/records/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/records/temporary_file.h"

namespace {

// Folder part of a file name, for syncing the folder entry after the rename.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, const void* bytes, std::size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// An open descriptor for a new temporary file beside `target`, or -1.
int openTemporaryBeside(const std::string& target, std::string& name) {
    int fd = -1;
    const bool made = files::createTemporaryBeside(
        target, static_cast<unsigned long>(::getpid()), name, [&fd](const std::string& candidate) {
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) return files::Made::Yes;
            return errno == EEXIST || errno == EINTR ? files::Made::NameTaken : files::Made::Failed;
        });
    return made ? fd : -1;
}

// The file a name stands for: a symbolic link is followed to what it points
// at, through any chain of links, even when that file does not exist yet. A
// save kept elsewhere (a synced folder) through a link then stays there, and
// the link stays a link.
std::string followLinks(const std::string& path) {
    constexpr int kMostLinks = 40;  // as the system allows in one path
    std::string current = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return current;
        const std::string next(target.data(), static_cast<std::size_t>(length));
        // A relative target is relative to the folder that holds the link.
        current = next.front() == '/' ? next : folderOf(current) + '/' + next;
    }
    return current;
}

struct HeldLock {
    int fd;
    pid_t owner;       // a forked child inherits the list, not the locks' use
    bool folder;       // the lock on the folder itself
    dev_t device;
    ino_t inode;
    std::string made;  // the lock file, when this process created it
};

std::vector<HeldLock>& heldLocks() {
    static std::vector<HeldLock> locks;
    return locks;
}

// 0 taken, EWOULDBLOCK held by another process, another errno otherwise.
int lockNow(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// The folder that holds the lock file is locked as well: a file can be
// deleted while it is locked, and a second copy would then lock a new file of
// the same name, but a folder that holds anything cannot be removed. Busy
// when another process holds it; Held also where folders cannot be locked
// (some network file systems), leaving the file's lock alone to decide.
files::Lock lockFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return files::Lock::Unavailable;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return files::Lock::Unavailable;
    }
    for (const HeldLock& held : heldLocks()) {
        if (held.folder && held.owner == ::getpid() && held.device == info.st_dev &&
            held.inode == info.st_ino) {
            ::close(fd);
            return files::Lock::Held;   // already ours
        }
    }
    const int error = lockNow(fd);
    if (error == EWOULDBLOCK) {
        ::close(fd);
        return files::Lock::Busy;
    }
    if (error != 0) {
        ::close(fd);
        return files::Lock::Held;
    }
    heldLocks().push_back({fd, ::getpid(), true, info.st_dev, info.st_ino, {}});
    return files::Lock::Held;
}

// Opens the lock file, creating it when missing; `made` says whether this
// call created it.
int openLockFile(const char* path, bool& made) {
    made = false;
    int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        made = true;
        return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(path, O_RDWR | O_CLOEXEC);
    // Someone else's lock file that we may only read still locks.
    if (fd < 0 && errno == EACCES) fd = ::open(path, O_RDONLY | O_CLOEXEC);
    return fd;
}

}  // namespace

namespace files {

bool makeFolder(const char* path) {
    if (::mkdir(path, 0777) == 0) return true;
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return true;
    errno = error == EEXIST ? ENOTDIR : error;
    return false;
}

bool replaceWhole(const char* path, const void* bytes, std::size_t size) {
    if (path == nullptr || *path == '\0' || (bytes == nullptr && size > 0)) {
        errno = EINVAL;
        return false;
    }
    const std::string target = followLinks(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && ::access(target.c_str(), W_OK) != 0) return false;

    std::string temporary;
    const int fd = openTemporaryBeside(target, temporary);
    if (fd < 0) return false;
    // Another user's file in a shared folder keeps its mode but becomes ours.
    if (exists) (void)::fchmod(fd, old.st_mode & 07777);
    int error = 0;
    bool ok = writeAll(fd, bytes, size);
    if (!ok) error = errno != 0 ? errno : EIO;
    if (::fsync(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = error;   // what failed, for the player
        return false;
    }
    // Make the rename itself durable.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

std::FILE* createNew(const char* path, Created* outcome) {
    Created result = Created::Failed;
    std::FILE* file = nullptr;
    if (path != nullptr && *path != '\0') {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file = ::fdopen(fd, "wb");
            if (file != nullptr) {
                result = Created::New;
            } else {
                ::close(fd);
                ::unlink(path);
            }
        } else if (errno == EEXIST) {
            result = Created::NameTaken;
        }
    }
    if (outcome != nullptr) *outcome = result;
    return file;
}

Lock lockExclusive(const char* path) {
    if (path == nullptr || *path == '\0') return Lock::Unavailable;
    const std::size_t foldersBefore = heldLocks().size();
    const Lock folder = lockFolder(folderOf(path));
    if (folder == Lock::Busy) return Lock::Busy;
    const auto dropFolderLock = [foldersBefore] {
        while (heldLocks().size() > foldersBefore) {
            ::close(heldLocks().back().fd);
            heldLocks().pop_back();
        }
    };
    // A lock file deleted or replaced between opening and locking is no
    // longer the one at its name: the lock is taken again on the new one.
    constexpr int kAttempts = 20;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool made = false;
        const int fd = openLockFile(path, made);
        if (fd < 0) {
            dropFolderLock();
            return Lock::Unavailable;
        }
        if (const int error = lockNow(fd); error != 0) {
            ::close(fd);
            dropFolderLock();
            return error == EWOULDBLOCK ? Lock::Busy : Lock::Unavailable;
        }
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) == 0 && ::stat(path, &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            heldLocks().push_back({fd, ::getpid(), false, locked.st_dev, locked.st_ino, made ? path : ""});
            return Lock::Held;
        }
        ::close(fd);
    }
    dropFolderLock();
    return Lock::Unavailable;
}

void releaseLocks() {
    for (const HeldLock& held : heldLocks()) ::close(held.fd);
    heldLocks().clear();
}

void releaseLocksLeavingNothing() {
    // Removed while still locked, so nobody takes a lock on a file that is
    // about to go.
    for (const HeldLock& held : heldLocks()) {
        if (held.made.empty()) continue;
        struct stat named {};
        if (::stat(held.made.c_str(), &named) == 0 && named.st_dev == held.device &&
            named.st_ino == held.inode)
            ::unlink(held.made.c_str());
    }
    releaseLocks();
}

}  // namespace files
