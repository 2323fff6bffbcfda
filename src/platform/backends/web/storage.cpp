// The player's files in a browser. The game reads and writes them in its
// working folder (Emscripten's in-memory file system); the save and the score
// board are kept in the browser's localStorage, whose writes have finished
// when the call returns, so nothing is lost when the tab closes right after.
// Screenshots leave as downloads.
#include <dirent.h>
#include <emscripten.h>
#include <unistd.h>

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
constexpr const char* kPictureStart = "KestravonSystemImage";

// The page reads the same entries for its download links: one character per
// byte under "kestravon:" and the file's name.
EM_JS(int, kv_store, (const char* name, const std::uint8_t* bytes, int size), {
    let text = "";
    for (let i = 0; i < size; i += 8192)
        text += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(size, i + 8192)));
    try {
        localStorage.setItem("kestravon:" + UTF8ToString(name), text);
        return 1;
    } catch (e) {
        const line = "KESTRAVON: this browser refused to keep " + UTF8ToString(name) +
                     " (its storage is full or turned off): " + e;
        console.error(line);
        if (typeof Module.tellPlayer === "function") Module.tellPlayer(line);
        return 0;
    }
});

// malloc'ed bytes and their count in *size; null when nothing is stored.
EM_JS(std::uint8_t*, kv_load, (const char* name, int* size), {
    let text = null;
    try {
        text = localStorage.getItem("kestravon:" + UTF8ToString(name));
    } catch (e) {
        text = null;
    }
    if (text === null) return 0;
    const bytes = _malloc(Math.max(text.length, 1));
    for (let i = 0; i < text.length; ++i) HEAPU8[bytes + i] = text.charCodeAt(i) & 255;
    HEAP32[size >> 2] = text.length;
    return bytes;
});

EM_JS(void, kv_download, (const char* name, const std::uint8_t* bytes, int size), {
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: "image/bmp"});
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The files the browser keeps for the player.
bool keptInStorage(const char* path) {
    const char* name = baseName(path);
    return std::strcmp(name, kSaveFileName) == 0 || std::strcmp(name, kScoreBoardFileName) == 0;
}

bool restore(const char* name) {
    int size = 0;
    std::uint8_t* bytes = kv_load(name, &size);
    if (bytes == nullptr) return false;
    const bool written = files::replaceWhole(name, bytes, static_cast<std::size_t>(size));
    std::free(bytes);
    return written;
}

bool isPicture(const char* name) {
    const std::size_t length = std::strlen(name);
    return std::strncmp(name, kPictureStart, std::strlen(kPictureStart)) == 0 && length > 4 &&
           std::strcmp(name + length - 4, ".bmp") == 0;
}

}  // namespace

namespace webkit {

void restorePlayerFiles() {
    if (!restore(kSaveFileName)) {
        std::vector<std::uint8_t> first;
        if (readWholeFile(kFirstSave, first))
            files::replaceWhole(kSaveFileName, first.data(), first.size());
    }
    restore(kScoreBoardFileName);
}

bool storeScoreBoard() {
    std::vector<std::uint8_t> board;
    if (!readWholeFile(kScoreBoardFileName, board)) return true;   // nothing played yet
    return kv_store(kScoreBoardFileName, board.data(), static_cast<int>(board.size())) != 0;
}

void offerNewPictures() {
    DIR* folder = opendir(".");
    if (folder == nullptr) return;
    std::vector<std::string> pictures;
    while (const dirent* entry = readdir(folder))
        if (isPicture(entry->d_name)) pictures.emplace_back(entry->d_name);
    closedir(folder);
    for (const std::string& name : pictures) {
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(name.c_str(), bytes))
            kv_download(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
        unlink(name.c_str());
    }
}

}  // namespace webkit

namespace kit {

// One tab at a time is the page's business (a Web Lock taken before the game
// starts); inside the tab nothing else shares the folder.
int lockFile(const char* path) { return path != nullptr ? 0 : -1; }

int makeFolder(const char* path) { return path != nullptr && files::makeFolder(path) ? 0 : -1; }

int writeWholeFile(const char* path, const void* bytes, std::size_t byteCount) {
    if (path == nullptr || (bytes == nullptr && byteCount > 0)) return -1;
    // The browser's copy first: when it refuses, both copies stay as they were.
    if (keptInStorage(path) &&
        kv_store(baseName(path), static_cast<const std::uint8_t*>(bytes), static_cast<int>(byteCount)) == 0)
        return -1;
    return files::replaceWhole(path, bytes, byteCount) ? 0 : -1;
}

}  // namespace kit
