// 24-bit uncompressed BMP writer (14-byte file header, 40-byte info header,
// bottom-up rows of blue, green, red, each row padded to 4 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// rgbaTopDown: width * height * 4 bytes, top row first. Returns the file bytes.
std::vector<std::uint8_t> encodeBmp24(const std::uint8_t* rgbaTopDown, int width, int height);
// Replaces `path`; false (silently) when the file cannot be created or written.
bool writeBmp24(const char* path, const std::uint8_t* rgbaTopDown, int width, int height);
