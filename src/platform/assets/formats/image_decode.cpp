/*
 * Reads an image file whole and chooses the decoder by its leading bytes, so a wrong file
 * extension does no harm. Data with neither signature is refused.
 */
#include "platform/assets/formats/image_decode.h"

#include <cstring>

#include "platform/assets/formats/file_read.h"

bool hasPngSignature(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data && size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool hasJpegSignature(const std::uint8_t* data, std::size_t size) {
    // Start of image, then the first marker.
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool decodeImage(const std::uint8_t* data, std::size_t size, RgbaImage& out) {
    if (hasPngSignature(data, size)) return decodePng(data, size, out);
    if (hasJpegSignature(data, size)) return decodeJpeg(data, size, out);
    out = RgbaImage{};
    return false;
}

bool loadImageFile(const char* path, RgbaImage& out) {
    // Cleared before the read, since a failed read returns without reaching decodeImage and would
    // leave the caller's earlier picture in place.
    out = RgbaImage{};
    std::vector<std::uint8_t> data;
    return readWholeFile(path, data) && decodeImage(data.data(), data.size(), out);
}
