// PNG and JPEG decoding into 8-bit RGBA, top row first. Pure code: no GL, no
// SDL. libpng and libjpeg decode on Linux (image_decode_libpng.cpp), the
// Windows Imaging Component on Windows (win32/image_decode_wic.cpp), stb_image
// in the browser (image_decode_stb.cpp); all give the same PNG pixels and
// alpha, and JPEG pixels within rounding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4, r g b a
};

// Neither decoder takes a picture wider or taller than this.
inline constexpr std::uint32_t kMaxImageSide = 16384;

bool hasPngSignature(const std::uint8_t* data, std::size_t size);
bool hasJpegSignature(const std::uint8_t* data, std::size_t size);

// Detects the format from the data's signature. False on any error.
bool decodeImage(const std::uint8_t* data, std::size_t size, RgbaImage& out);
bool decodePng(const std::uint8_t* data, std::size_t size, RgbaImage& out);
bool decodeJpeg(const std::uint8_t* data, std::size_t size, RgbaImage& out);
bool loadImageFile(const char* path, RgbaImage& out);
