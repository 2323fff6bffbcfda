// The player's files in a browser. The game reads and writes them in its
// working folder (Emscripten's in-memory file system); the save, the score
// board and the run files (runs/…krun) are handed to the page's record store (records.js), which keeps them
// in localStorage at once and on disk through IndexedDB soon after, so the
// tests and the page know when a write has become durable. Screenshots leave
// as downloads.
#include <emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_session.h"
#include "platform/assets/formats/file_read.h"
#include "platform/backends/web/web_internal.h"
#include "platform/kit.h"
#include "platform/records/files.h"

namespace {

// The save shipped with the game, for a browser that has none yet.
constexpr const char* kFirstSave = "first-save/SD.kestravon";

// The page's record store: 1 when it took the bytes, 0 when the browser's
// storage is full, -1 when the browser refused them otherwise (private mode,
// storage turned off). A refusal is told to the player once, with the
// browser's own reason; the write's caller tells what it could not keep.
EM_JS(int, kv_store, (const char* name, const std::uint8_t* bytes, int size), {
    const refusal = KestravonRecords.write(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
    if (refusal === null) return 1;
    if (typeof Module.storageRefused === "function") Module.storageRefused(refusal);
    return /Quota/i.test(refusal) ? 0 : -1;
});

// malloc'ed bytes and their count in *size; null when nothing is stored.
EM_JS(std::uint8_t*, kv_load, (const char* name, int* size), {
    const stored = KestravonRecords.read(UTF8ToString(name));
    if (stored === null) return 0;
    const bytes = _malloc(Math.max(stored.length, 1));
    HEAPU8.set(stored, bytes);
    HEAP32[size >> 2] = stored.length;
    return bytes;
});

EM_JS(void, kv_forget, (const char* name), { KestravonRecords.forget(UTF8ToString(name)); });

// The stored runs' names, one a line (malloc'ed; null when there are none).
EM_JS(char*, kv_run_names, (), {
    const names = KestravonRecords.runNames();
    if (names.length === 0) return 0;
    const text = names.join("\n");
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

EM_JS(void, kv_download, (const char* name, const std::uint8_t* bytes, int size), {
    KestravonRecords.offer(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size), "image/bmp");
});

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool isRunFile(const char* path) {
    const std::size_t n = std::strlen(path), folder = std::strlen(kRunsFolderName);
    return n > folder + 6 && std::strncmp(path, kRunsFolderName, folder) == 0 && path[folder] == '/' &&
           std::strchr(path + folder + 1, '/') == nullptr && std::strcmp(path + n - 5, ".krun") == 0;
}

// The files the browser keeps for the player, under their names in the
// store: the save and the board by name, a run as runs/NAME.krun.
bool keptInStorage(const char* path) {
    const char* name = baseName(path);
    return std::strcmp(name, kSaveFileName) == 0 || std::strcmp(name, kScoreBoardFileName) == 0 ||
           isRunFile(path);
}

std::string storedName(const char* path) { return isRunFile(path) ? std::string(path) : baseName(path); }

bool restore(const char* name) {
    int size = 0;
    std::uint8_t* bytes = kv_load(name, &size);
    if (bytes == nullptr) return false;
    const bool written = files::replaceWhole(name, bytes, static_cast<std::size_t>(size));
    std::free(bytes);
    return written;
}

// Cleared once another tab has the game: this one writes nothing more.
bool writing = true;


}  // namespace

namespace browserkit {

void stopWriting() { writing = false; }

void restorePlayerFiles() {
    if (!restore(kSaveFileName)) {
        std::vector<std::uint8_t> first;
        if (readWholeFile(kFirstSave, first))
            files::replaceWhole(kSaveFileName, first.data(), first.size());
    }
    restore(kScoreBoardFileName);
    // The runs kept before, so that a new run's name never takes an earlier one's.
    if (char* names = kv_run_names()) {
        files::makeFolder(kRunsFolderName);
        for (char* name = std::strtok(names, "\n"); name != nullptr; name = std::strtok(nullptr, "\n"))
            if (isRunFile(name)) restore(name);
        std::free(names);
    }
}

void forgetRecord(const char* path) {
    if (writing && path != nullptr && keptInStorage(path)) kv_forget(storedName(path).c_str());
}

bool storeScoreBoard() {
    if (!writing) return false;
    std::vector<std::uint8_t> board;
    if (!readWholeFile(kScoreBoardFileName, board)) return true;   // nothing played yet
    return kv_store(kScoreBoardFileName, board.data(), static_cast<int>(board.size())) == 1;
}

void offerPicture(const char* fileName) {
    std::vector<std::uint8_t> bytes;
    if (readWholeFile(fileName, bytes))
        kv_download(baseName(fileName), bytes.data(), static_cast<int>(bytes.size()));
    unlink(fileName);
}

}  // namespace browserkit

namespace kit {

// One tab at a time is the page's business (a Web Lock, or a lease in
// storage where there are none, taken before the game starts); inside the
// tab nothing else shares the folder.
int lockFile(const char* path) { return path != nullptr ? 0 : -1; }

int makeFolder(const char* path) { return path != nullptr && files::makeFolder(path) ? 0 : -1; }

int writeWholeFile(const char* path, const void* bytes, std::size_t byteCount) {
    if (path == nullptr || (bytes == nullptr && byteCount > 0)) return -1;
    // The browser's copy first: when it refuses, its copy stays as it was,
    // and the folder's (this tab's memory) still takes the new bytes, so that
    // the page can hand them to the player as a download.
    if (keptInStorage(path)) {
        const int kept = writing ? kv_store(storedName(path).c_str(), static_cast<const std::uint8_t*>(bytes),
                                            static_cast<int>(byteCount))
                                 : -1;
        if (kept != 1) {
            if (writing) files::replaceWhole(path, bytes, byteCount);
            errno = kept == 0 ? ENOSPC : EACCES;
            return -1;
        }
    }
    return files::replaceWhole(path, bytes, byteCount) ? 0 : -1;
}

}  // namespace kit
