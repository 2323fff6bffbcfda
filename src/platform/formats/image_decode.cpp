/*
 * Each function returns false at once, reads no input and leaves the caller's image as it was.
 */
#include "platform/formats/image_decode.h"

bool decodeImage(const std::uint8_t*, std::size_t, RgbaImage&) { return false; }
bool decodePng(const std::uint8_t*, std::size_t, RgbaImage&) { return false; }
bool decodeJpeg(const std::uint8_t*, std::size_t, RgbaImage&) { return false; }
bool loadImageFile(const char*, RgbaImage&) { return false; }
