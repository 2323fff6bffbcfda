/*
 * Rewrites asset paths: assetPath puts the folder last stored by setAssetFolder before paths under
 * DATA/.
 */
#include "platform/asset_folder.h"

#include <cstring>

namespace {

constexpr const char* kDataPrefix = "DATA/";

std::string& assetFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

void setAssetFolder(const std::string& folder) { assetFolder() = folder; }

std::string assetPath(const char* path) {
    if (path == nullptr) return {};
    const std::string& folder = assetFolder();
    // The match is case-sensitive: "data/coin.wav" comes back unchanged.
    if (folder.empty() || std::strncmp(path, kDataPrefix, std::strlen(kDataPrefix)) != 0)
        return path;
    return folder + '/' + path;
}
