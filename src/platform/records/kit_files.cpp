// The kit's file operations on the real backend: the player's files through
// the platform's file code.
#include "platform/kit.h"
#include "platform/records/files.h"

namespace kit {

int lockFile(const char* path) {
    switch (files::lockExclusive(path)) {
        case files::Lock::Held: return 0;
        case files::Lock::Busy: return kAnotherCopy;
        case files::Lock::Unavailable: break;
    }
    return -1;
}

int makeFolder(const char* path) { return path != nullptr && files::makeFolder(path) ? 0 : -1; }

int writeWholeFile(const char* path, const void* bytes, std::size_t byteCount) {
    return files::replaceWhole(path, bytes, byteCount) ? 0 : -1;
}

}  // namespace kit
