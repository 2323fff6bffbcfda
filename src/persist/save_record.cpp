#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "persist/persist.h"
#include "platform/kit.h"

// The file is the record's memory image, and that image is little-endian.
static_assert(std::endian::native == std::endian::little);

#ifndef KESTRAVON_TABLES_PER_THREAD
SaveRecordData SaveRecord;
#endif

SaveRead readSaveRecord(const char* fileName, int* error) {
    if (error) *error = 0;
    errno = 0;
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) {
        // Only a missing file means a first run. Any other failure (no
        // permission, a file another program keeps locked) hides a save that
        // is still there, and writing over it would destroy it.
        if (errno == ENOENT) return SaveRead::NoFile;
        if (error) *error = errno;
        return SaveRead::Unreadable;
    }
    // A short file fills the start of the record; the rest keeps what it held.
    const std::size_t count = std::fread(&SaveRecord, 1, sizeof SaveRecord, file);
    const bool failed = count < sizeof SaveRecord && std::ferror(file);
    const int readError = errno;
    std::fclose(file);
    if (failed) {
        std::memset(&SaveRecord, 0, sizeof SaveRecord);
        if (error) *error = readError;
        return SaveRead::Unreadable;
    }
    return SaveRead::Read;
}

void raisePlayCount() {
    // Unsigned arithmetic wraps; converting back is modular in C++20.
    SaveRecord.playCount =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(SaveRecord.playCount) + 1u);
}

bool writeSaveRecord(const char* fileName) {
    // All 240 bytes or none: a crash or a full disk never leaves a cut-short save.
    return fileName && *fileName &&
           kit::writeWholeFile(fileName, &SaveRecord, sizeof SaveRecord) == 0;
}
