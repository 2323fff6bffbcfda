// Writes the sample images and, beside each, the pixels the Linux decoder
// (libpng, libjpeg) makes of it, for the Windows decoder's test:
//   image_reference OUT_DIR [IMAGE...]
// IMAGE files (the game's own pictures) are copied in and decoded the same way.
// NAME.rgba holds the width and height (32-bit little-endian) and the RGBA rows.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image_samples.h"
#include "platform/assets/formats/file_read.h"
#include "platform/assets/formats/image_decode.h"

namespace {

bool writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

bool writeReference(const std::filesystem::path& folder, const std::string& name,
                    const std::vector<unsigned char>& bytes) {
    RgbaImage image;
    if (!decodeImage(bytes.data(), bytes.size(), image)) {
        std::fprintf(stderr, "image_reference: the Linux decoder refuses %s\n", name.c_str());
        return false;
    }
    std::vector<unsigned char> reference;
    put32(reference, static_cast<std::uint32_t>(image.width));
    put32(reference, static_cast<std::uint32_t>(image.height));
    reference.insert(reference.end(), image.pixels.begin(), image.pixels.end());
    if (!writeFile(folder / name, bytes) || !writeFile(folder / (name + ".rgba"), reference)) {
        std::fprintf(stderr, "image_reference: cannot write %s in %s\n", name.c_str(), folder.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: image_reference OUT_DIR [IMAGE...]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::vector<ImageSample> samples = imageSamples();
    if (samples.empty()) {
        std::fprintf(stderr, "image_reference: a sample image could not be written\n");
        return 1;
    }
    for (const ImageSample& sample : samples)
        if (!writeReference(folder, sample.name, sample.bytes)) return 1;
    for (int i = 2; i < argc; ++i) {
        std::vector<std::uint8_t> bytes;
        if (!readWholeFile(argv[i], bytes)) {
            std::fprintf(stderr, "image_reference: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::string name = std::filesystem::path(argv[i]).filename().string();
        if (!writeReference(folder, name, std::vector<unsigned char>(bytes.begin(), bytes.end()))) return 1;
    }
    return 0;
}
