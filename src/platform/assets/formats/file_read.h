// Reading a whole asset file into memory, for the loaders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// No asset of ours comes near this; a larger file is refused rather than
// swallowed.
inline constexpr std::size_t kMaxAssetFileBytes = std::size_t{256} << 20;

// False if the file cannot be opened or read, or holds more than `limit` bytes.
bool readWholeFile(const char* path, std::vector<std::uint8_t>& out,
                   std::size_t limit = kMaxAssetFileBytes);

// The same into 16-bit words (the last one half filled for an odd length),
// so samples can stay where they were read; `bytes` is the length read.
bool readWholeFile(const char* path, std::vector<std::int16_t>& out, std::size_t& bytes,
                   std::size_t limit = kMaxAssetFileBytes);
