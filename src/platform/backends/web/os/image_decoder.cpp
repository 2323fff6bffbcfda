// PNG and JPEG through stb_image, for the browser build (no libpng or libjpeg
// there). The file's own structure is checked first, as the other decoders
// effectively do, so every platform refuses the same cut or corrupt files;
// stb_image then gives 8-bit RGBA: 16-bit samples cut to their high byte, a
// grey or RGB colour key turned into alpha, as libpng does here.
#include "platform/assets/formats/image_decode.h"

#include <climits>
#include <cstring>
#include <new>

#include "platform/assets/formats/image_structure.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

static_assert(kMaxImageSide <= STBI_MAX_DIMENSIONS);

namespace {

bool decodeChecked(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                   std::uint32_t height, RgbaImage& out) {
    out = RgbaImage{};
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        size > static_cast<std::size_t>(INT_MAX))
        return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (pixels == nullptr) return false;
    bool ok = static_cast<std::uint32_t>(w) == width && static_cast<std::uint32_t>(h) == height;
    if (ok) {
        try {
            out.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
            out.width = w;
            out.height = h;
        } catch (const std::bad_alloc&) {
            ok = false;  // out of memory for the pixels
        }
    }
    stbi_image_free(pixels);
    if (!ok) out = RgbaImage{};
    return ok;
}

}  // namespace

bool decodePng(const std::uint8_t* data, std::size_t size, RgbaImage& out) {
    PngStructure structure;
    if (!readPngStructure(data, size, structure)) {
        out = RgbaImage{};
        return false;
    }
    return decodeChecked(data, size, structure.width, structure.height, out);
}

bool decodeJpeg(const std::uint8_t* data, std::size_t size, RgbaImage& out) {
    std::uint32_t width = 0, height = 0;
    if (!readJpegStructure(data, size, width, height)) {
        out = RgbaImage{};
        return false;
    }
    return decodeChecked(data, size, width, height, out);
}
