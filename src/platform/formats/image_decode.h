// PNG (libpng) and JPEG (libjpeg) decoding into 8-bit RGBA, top row first.
// Pure code: no GL, no SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4, r g b a
};

// Detects the format from the data's signature. False on any error.
bool decodeImage(const std::uint8_t* data, std::size_t size, RgbaImage& out);
bool decodePng(const std::uint8_t* data, std::size_t size, RgbaImage& out);
bool decodeJpeg(const std::uint8_t* data, std::size_t size, RgbaImage& out);
bool loadImageFile(const char* path, RgbaImage& out);
