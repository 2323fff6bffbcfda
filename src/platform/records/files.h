// The player's files: whole-file replacement, exclusive creation and the lock
// that keeps one copy of the game per folder. Each system implements them
// once: backends/posix/files.cpp, and backends/windows/os/files.cpp with the
// same operations through LockFileEx, CREATE_NEW and MoveFileExW.
#pragma once

#include <cstddef>
#include <cstdio>

namespace files {

// Replaces `path` with exactly `size` bytes, all or nothing: the bytes go to a
// new temporary file beside it, under a name no other writer uses, reach the
// disk, and the temporary file then takes the target's place in one step. A
// reader sees the old file or the new one, never a part. The new file keeps
// the old one's permissions; a file its owner made read-only is left alone.
// A symbolic link is written through: the file it points at is replaced, in
// its own folder, and the link stays. False on any failure, with errno
// saying why, the target as it was and no temporary file left.
bool replaceWhole(const char* path, const void* bytes, std::size_t size);

// Makes the folder `path` when it is missing. True when a folder of that
// name is there afterwards; false with errno saying why.
bool makeFolder(const char* path);

enum class Created { New, NameTaken, Failed };
// Opens `path` for binary writing only if nothing has that name yet, in one
// step, so two writers never end up with the same file. `outcome` says which.
std::FILE* createNew(const char* path, Created* outcome);

enum class Lock { Held, Busy, Unavailable };
// An exclusive lock on `path` (created empty when missing), held until
// releaseLocks or the end of the process, however it ends. Deleting the file
// meanwhile does not free it. Busy: another process holds it. Unavailable:
// it cannot be created or locked here (a folder the user may not write to, a
// file system without locks).
Lock lockExclusive(const char* path);
void releaseLocks();
// As releaseLocks, and removes the lock files this process created: for a
// run that never started, which leaves the folder as it found it.
void releaseLocksLeavingNothing();

}  // namespace files
