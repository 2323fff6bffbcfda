// Generates the game's DATA folder and the icons, deterministically.
// Usage: assetgen DATA_DIR GENERATED_DIR [FIRST_SAVE_FILE]
// GENERATED_DIR receives the window icon's source (icon48.inc), the Windows
// program's icon file (kestravon.ico) and the desktop icons (icon-48.png,
// icon-128.png, icon-256.png).
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "assetgen.h"

namespace {

// Returns true only after the rename has succeeded, so callers can treat false as "the target was
// not updated" and stop.
bool writeFile(const std::string& path, const void* data, std::size_t size) {
    // Written beside the target and renamed, so a reader never sees half a file.
    const std::string temp = path + ".tmp";
    // Binary mode keeps Windows from turning each 0x0A byte into two, which would corrupt PNG and
    // WAV data. The folder must already exist, as fopen creates none.
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose stands first in the test so that the file is closed even after a short write. It also
    // flushes the buffer, so a full disk may show up only here.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, a failed run with 1.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: assetgen DATA_DIR GENERATED_DIR [FIRST_SAVE_FILE]\n");
        return 2;
    }
    const std::string dataDir = argv[1];
    const std::string genDir = argv[2];
    try {
        // The marker goes before any output is written and comes back as the last step, so it does
        // not vouch for a half-finished run. The result is ignored because a first run has no
        // marker to remove.
        std::remove((dataDir + "/.complete").c_str());
        const std::string icon = assetgen::iconInitialiser(assetgen::iconImage());
        if (!writeFile(genDir + "/icon48.inc", icon.data(), icon.size())) {
            std::fprintf(stderr, "assetgen: cannot write %s/icon48.inc\n", genDir.c_str());
            return 1;
        }
        std::vector<std::pair<std::string, assetgen::Image>> icons;
        for (const int size : assetgen::kDesktopIconSizes)
            icons.emplace_back("icon-" + std::to_string(size) + ".png", assetgen::iconImage(size));
        for (const int size : assetgen::kWebIconSizes)
            icons.emplace_back("icon-" + std::to_string(size) + ".png", assetgen::iconImage(size));
        icons.emplace_back("icon-maskable-" + std::to_string(assetgen::kWebMaskableIconSize) + ".png",
                           assetgen::maskableIconImage(assetgen::kWebMaskableIconSize));
        for (const auto& [file, image] : icons) {
            const std::string name = genDir + "/" + file;
            const assetgen::Bytes png = assetgen::encodePng(image);
            if (!writeFile(name, png.data(), png.size())) {
                std::fprintf(stderr, "assetgen: cannot write %s\n", name.c_str());
                return 1;
            }
        }
        // With three pictures the first bitmap starts at 6 + 16 * 3 = 54. The 48-pixel one takes
        // 40 + 9216 + 384 = 9640 bytes, so the next starts at 9694.
        const assetgen::Bytes ico = assetgen::iconFile({assetgen::iconImage(48), assetgen::iconImage(32),
                                                        assetgen::iconImage(16)});
        if (!writeFile(genDir + "/kestravon.ico", ico.data(), ico.size())) {
            std::fprintf(stderr, "assetgen: cannot write %s/kestravon.ico\n", genDir.c_str());
            return 1;
        }
        // The whole list is built before the loop starts, so a model that does not parse throws
        // before any DATA file is replaced.
        for (const assetgen::OutputFile& file : assetgen::generateDataFiles()) {
            if (!writeFile(dataDir + "/" + file.name, file.bytes.data(), file.bytes.size())) {
                std::fprintf(stderr, "assetgen: cannot write %s/%s\n", dataDir.c_str(), file.name.c_str());
                return 1;
            }
        }
        if (argc == 4) {
            const std::vector<std::uint8_t> save = assetgen::firstSaveRecord();
            // The path is used as given, not joined to either folder.
            if (!writeFile(argv[3], save.data(), save.size())) {
                std::fprintf(stderr, "assetgen: cannot write %s\n", argv[3]);
                return 1;
            }
        }
        // Zero bytes count as a full write in writeFile, so the empty marker succeeds.
        if (!writeFile(dataDir + "/.complete", "", 0)) {
            std::fprintf(stderr, "assetgen: cannot write %s/.complete\n", dataDir.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
