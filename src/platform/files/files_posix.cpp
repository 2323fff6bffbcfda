/*
 * Replaces, creates and locks files through POSIX calls. replaceWhole fills a temporary file
 * beside the target, syncs it, renames it over the target and then syncs the folder, so the
 * target's name leads to the old content or the new, not to a half-written mix. lockExclusive
 * keeps its descriptor in a list shared with releaseLocks, because the lock lasts only while that
 * descriptor stays open.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/temporary_file.h"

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
        // write may take fewer bytes than asked: 4096 of 10000 leaves 5904 for the next turn. A
        // signal that comes before the first byte is no failure, so the same bytes are tried
        // again.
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

std::vector<int>& heldLocks() {
    static std::vector<int> descriptors;
    return descriptors;
}

}  // namespace

namespace files {

bool replaceWhole(const char* path, const void* bytes, std::size_t size) {
    if (path == nullptr || *path == '\0' || (bytes == nullptr && size > 0)) return false;
    struct stat old {};
    const bool exists = ::stat(path, &old) == 0;
    // rename needs write permission on the folder, not on the file it replaces, so without this
    // check a read-only file would be overwritten.
    if (exists && ::access(path, W_OK) != 0) return false;

    std::string temporary;
    const int fd = openTemporaryBeside(path, temporary);
    if (fd < 0) return false;
    // Another user's file in a shared folder keeps its mode but becomes ours.
    if (exists) (void)::fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, bytes, size);
    // The calls stand left of && so that they run even after a failed write; otherwise the
    // descriptor would leak. The sync must come before the rename, or a crash could leave the new
    // name on data that never reached the disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        // O_EXCL makes the test for an existing file and its creation one step, so two processes
        // cannot both be told New for the same name.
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
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Someone else's lock file that we may only read still locks.
    if (fd < 0 && errno == EACCES) fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Lock::Unavailable;
    // LOCK_NB makes flock return at once instead of waiting for the holder, which is how Busy can
    // be reported at all.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const Lock result = errno == EWOULDBLOCK ? Lock::Busy : Lock::Unavailable;
        ::close(fd);
        return result;
    }
    heldLocks().push_back(fd);
    return Lock::Held;
}

void releaseLocks() {
    // Closing drops the locks; the lock files themselves stay on disk for the next run.
    for (const int fd : heldLocks()) ::close(fd);
    heldLocks().clear();
}

}  // namespace files
