// The Windows decoder (WIC) and the browser's (stb_image) held to the Linux
// one (libpng, libjpeg): the native build wrote sample images in every variant
// and the game's own pictures, each with the pixels the Linux decoder makes of
// it.
#include "platform/assets/formats/image_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kReferenceDir = KESTRAVON_IMAGE_REFERENCE_DIR;

Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Reference {
    std::string name;
    Bytes file;
    RgbaImage pixels;   // as the Linux decoder made them
};

std::vector<Reference> references() {
    std::vector<Reference> out;
    for (const fs::directory_entry& entry : fs::directory_iterator(kReferenceDir)) {
        const fs::path path = entry.path();
        if (path.extension() != ".png" && path.extension() != ".jpg") continue;
        Reference r{path.filename().string(), readBytes(path), {}};
        const Bytes raw = readBytes(fs::path(path.string() + ".rgba"));
        if (raw.size() < 8) continue;
        auto get32 = [&](std::size_t at) {
            return static_cast<int>(raw[at] | (raw[at + 1] << 8) | (raw[at + 2] << 16) | (raw[at + 3] << 24));
        };
        r.pixels.width = get32(0);
        r.pixels.height = get32(4);
        r.pixels.pixels.assign(raw.begin() + 8, raw.end());
        out.push_back(std::move(r));
    }
    std::sort(out.begin(), out.end(), [](const Reference& a, const Reference& b) { return a.name < b.name; });
    return out;
}

const Reference* find(const std::vector<Reference>& all, const std::string& name) {
    for (const Reference& r : all)
        if (r.name == name) return &r;
    return nullptr;
}

// Largest difference of one channel and the pixel it is in; the mean
// difference of the worst channel.
struct Difference {
    int worst = 0;
    std::size_t pixel = 0;
    double mean = 0;
};

Difference compare(const RgbaImage& a, const RgbaImage& b) {
    Difference d;
    double sum[4] = {};
    const std::size_t n = std::min(a.pixels.size(), b.pixels.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int diff = std::abs(a.pixels[i] - b.pixels[i]);
        sum[i % 4] += diff;
        if (diff > d.worst) {
            d.worst = diff;
            d.pixel = i / 4;
        }
    }
    for (double s : sum) d.mean = std::max(d.mean, n ? s / static_cast<double>(n / 4) : 0.0);
    return d;
}

// Whether every component of a JPEG is stored at full resolution (the frame
// header's sampling factors are all equal).
bool fullResolutionColour(const Bytes& jpeg) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF || jpeg[i + 1] < 0xC0 || jpeg[i + 1] > 0xC2) continue;
        const std::size_t components = jpeg[i + 9];
        if (i + 10 + components * 3 > jpeg.size()) return false;
        for (std::size_t c = 1; c < components; ++c)
            if (jpeg[i + 11 + c * 3] != jpeg[i + 11]) return false;
        return true;
    }
    return false;
}

TEST(ImageDecodeAsOnLinux, SameResultAsTheLinuxDecoder) {
    const std::vector<Reference> all = references();
    // Every sample variant, and the three pictures of the game.
    for (const char* name : {"KESTRAVONTITLE.png", "EnterToStart.png", "titleback.jpg", "rgb16_trns.png",
                             "gray1_trns.png", "palette2_trns.png", "cmyk.jpg", "rgb_progressive.jpg"})
        EXPECT_NE(find(all, name), nullptr) << name << " missing from " << kReferenceDir;
    EXPECT_GE(all.size(), 19u);
    // So the title backdrop looks the same on every system.
    const Reference* backdrop = find(all, "titleback.jpg");
    EXPECT_TRUE(backdrop && fullResolutionColour(backdrop->file));
    for (const Reference& r : all) {
        SCOPED_TRACE(r.name);
        const bool png = r.name.ends_with(".png");
        RgbaImage image;
        ASSERT_TRUE(decodeImage(r.file.data(), r.file.size(), image));
        ASSERT_EQ(image.width, r.pixels.width);
        ASSERT_EQ(image.height, r.pixels.height);
        ASSERT_EQ(image.pixels.size(), r.pixels.pixels.size());
        const Difference d = compare(image, r.pixels);
        const std::size_t width = static_cast<std::size_t>(image.width);
        if (png) {
            // Lossless: identical, alpha included.
            EXPECT_EQ(d.worst, 0) << "at pixel " << d.pixel % width << ", " << d.pixel / width;
        } else if (fullResolutionColour(r.file)) {
            // Decoders round their transforms differently, no more.
            EXPECT_LE(d.worst, 2) << "at pixel " << d.pixel % width << ", " << d.pixel / width;
        } else {
            // Colour stored at half resolution is filled in each decoder's own
            // way: where it changes sharply, pixels differ by tens. The same
            // picture all the same (the game's own JPEG keeps full colour).
            EXPECT_LE(d.mean, 15.0);
        }
        for (std::size_t i = 3; !png && i < image.pixels.size(); i += 4) ASSERT_EQ(image.pixels[i], 255);
    }
}

TEST(ImageDecodeAsOnLinux, FormatIsTakenFromTheSignature) {
    const std::vector<Reference> all = references();
    const Reference* png = find(all, "rgba8.png");
    const Reference* jpeg = find(all, "rgb_baseline.jpg");
    ASSERT_TRUE(png && jpeg);
    RgbaImage image;
    EXPECT_FALSE(decodeJpeg(png->file.data(), png->file.size(), image));
    EXPECT_FALSE(decodePng(jpeg->file.data(), jpeg->file.size(), image));
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_TRUE(decodePng(png->file.data(), png->file.size(), image));
    EXPECT_EQ(image.pixels, png->pixels.pixels);
    EXPECT_TRUE(decodeJpeg(jpeg->file.data(), jpeg->file.size(), image));
    EXPECT_FALSE(decodeImage(nullptr, 0, image));
}

// Cut anywhere, a flipped bit under a checksum, a zero size, noise: refused,
// and nothing is left in the output.
TEST(ImageDecodeAsOnLinux, DamagedFilesAreRefused) {
    const std::vector<Reference> all = references();
    for (const char* name : {"rgb8_adam7.png", "rgb_baseline.jpg", "rgb_progressive.jpg"}) {
        SCOPED_TRACE(name);
        const Reference* r = find(all, name);
        ASSERT_NE(r, nullptr);
        RgbaImage image;
        for (std::size_t length = 0; length < r->file.size(); ++length) {
            EXPECT_FALSE(decodeImage(r->file.data(), length, image)) << "cut at " << length;
            EXPECT_TRUE(image.pixels.empty());
        }
    }

    const Bytes png = find(all, "rgb8_adam7.png")->file;
    std::size_t idat = 0;
    for (std::size_t i = 8; i + 4 < png.size(); ++i)
        if (std::equal(png.begin() + static_cast<std::ptrdiff_t>(i), png.begin() + static_cast<std::ptrdiff_t>(i) + 4,
                       "IDAT"))
            idat = i;
    ASSERT_NE(idat, 0u);
    Bytes flipped = png;
    flipped[idat + 6] ^= 0x10;
    RgbaImage image;
    EXPECT_FALSE(decodePng(flipped.data(), flipped.size(), image));

    Bytes zeroHeight = find(all, "rgb_baseline.jpg")->file;
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 1 < zeroHeight.size() && !sof; ++i)
        if (zeroHeight[i] == 0xFF && zeroHeight[i + 1] == 0xC0) sof = i;
    ASSERT_NE(sof, 0u);
    zeroHeight[sof + 5] = zeroHeight[sof + 6] = 0;
    EXPECT_FALSE(decodeJpeg(zeroHeight.data(), zeroHeight.size(), image));

    Bytes noise(300);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
    noise[0] = 0xFF;
    noise[1] = 0xD8;
    noise[2] = 0xFF;
    EXPECT_FALSE(decodeImage(noise.data(), noise.size(), image));
    EXPECT_TRUE(image.pixels.empty());
}

TEST(ImageDecodeAsOnLinux, FileLoads) {
    const fs::path path = kReferenceDir / "EnterToStart.png";
    const std::vector<Reference> all = references();
    const Reference* r = find(all, "EnterToStart.png");
    ASSERT_NE(r, nullptr);
    RgbaImage image;
    ASSERT_TRUE(loadImageFile(path.string().c_str(), image));
    EXPECT_EQ(image.pixels, r->pixels.pixels);
    EXPECT_FALSE(loadImageFile((kReferenceDir / "absent.png").string().c_str(), image));
    EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
