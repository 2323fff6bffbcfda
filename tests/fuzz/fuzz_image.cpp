// decodeImage on arbitrary bytes: must not crash, leak or over-allocate, and a
// decoded image must hold exactly width * height RGBA pixels.
#include "platform/formats/image_decode.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RgbaImage image;
    if (!decodeImage(data, size, image)) {
        if (!image.pixels.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > 16384 || image.height > 16384) std::abort();
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) std::abort();
    return 0;
}
