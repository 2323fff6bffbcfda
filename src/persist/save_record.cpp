#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "persist/persist.h"

// The file is the record's memory image, and that image is little-endian.
static_assert(std::endian::native == std::endian::little);

SaveRecordData SaveRecord;

void readSaveRecord(const char* fileName) {
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) return;
    // A short file fills the start of the record; the rest keeps what it held.
    const std::size_t count = std::fread(&SaveRecord, 1, sizeof SaveRecord, file);
    (void)count;
    std::fclose(file);
}

void raisePlayCount() {
    // Unsigned arithmetic wraps; converting back is modular in C++20.
    SaveRecord.playCount =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(SaveRecord.playCount) + 1u);
}

namespace {

// Folder part of a file name, for syncing the folder entry after the rename.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

void writeSaveRecord(const char* fileName) {
    if (!fileName || !*fileName) return;
    // The new record goes to a temporary file next to the save and replaces it
    // by a rename, so a crash or a full disk never leaves a cut-short save.
    const std::string target = fileName;
    const std::string temporary = target + ".tmp";

    // A save the user made read-only stays as it is, as with writing in place.
    struct stat old {};
    const bool exists = ::stat(fileName, &old) == 0;
    if (exists && ::access(fileName, W_OK) != 0) return;

    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return;
    // The replacement keeps the permissions of the file it replaces.
    if (exists) ::fchmod(::fileno(file), old.st_mode & 07777);
    bool ok = std::fwrite(&SaveRecord, 1, sizeof SaveRecord, file) == sizeof SaveRecord;
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return;
    }
    // Make the rename itself durable.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
