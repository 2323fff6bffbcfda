/*
 * Maps DATA/ paths into a stored folder, and checks whether a given folder holds the game's data.
 * The check neither reads nor changes the stored folder.
 */
#include "platform/assets/asset_folder.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/assets/data_marker.h"

namespace {

constexpr const char* kDataPrefix = "DATA/";

// Built on first use, so calls during static initialisation find it ready.
std::string& assetFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

void setAssetFolder(const std::string& folder) { assetFolder() = folder; }

std::string assetPath(const char* path) {
    if (path == nullptr) return {};
    const std::string& folder = assetFolder();
    if (folder.empty() || std::strncmp(path, kDataPrefix, std::strlen(kDataPrefix)) != 0)
        return path;
    return folder + '/' + path;
}

bool holdsGameData(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path data = folder.empty() ? fs::path("DATA") : fs::path(folder) / "DATA";
    // With ec passed, a failed lookup gives false instead of throwing.
    std::error_code ec;
    // Both follow links: a link to the game's DATA counts, a dangling one does not.
    if (!fs::is_directory(data, ec)) return false;
    const fs::path marker = data / kDataMarkerName;
    if (!fs::is_regular_file(marker, ec)) return false;
    std::FILE* file = std::fopen(marker.string().c_str(), "rb");
    if (file == nullptr) return false;
    const std::size_t expected = std::strlen(kDataMarkerText);
    char text[64] = {};
    // The buffer must be longer than the marker text: a file with extra bytes then reads past the
    // expected count and is refused.
    static_assert(std::char_traits<char>::length(kDataMarkerText) < sizeof text);
    const std::size_t read = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
    return read == expected && std::memcmp(text, kDataMarkerText, expected) == 0;
}
