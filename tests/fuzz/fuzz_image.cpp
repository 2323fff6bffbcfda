// decodeImage on arbitrary bytes: must not crash, leak or over-allocate, and a
// decoded image must hold exactly width * height RGBA pixels. The structure
// readers the Windows decoder checks files with see the same bytes: they accept
// every file libpng or libjpeg decodes, with the same size, so Windows refuses
// no picture that Linux shows.
#include "platform/assets/formats/image_decode.h"
#include "platform/assets/formats/image_structure.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PngStructure png;
    if (readPngStructure(data, size, png) &&
        (png.width == 0 || png.height == 0 || png.width > kMaxImageSide || png.height > kMaxImageSide))
        std::abort();
    std::uint32_t width = 0, height = 0;
    if (readJpegStructure(data, size, width, height) &&
        (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide))
        std::abort();

    RgbaImage image;
    if (!decodeImage(data, size, image)) {
        if (!image.pixels.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > 16384 || image.height > 16384) std::abort();
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) std::abort();
    if (hasPngSignature(data, size)) {
        if (png.width != static_cast<std::uint32_t>(image.width) ||
            png.height != static_cast<std::uint32_t>(image.height))
            std::abort();
    } else if (width != static_cast<std::uint32_t>(image.width) ||
               height != static_cast<std::uint32_t>(image.height)) {
        std::abort();
    }
    return 0;
}
