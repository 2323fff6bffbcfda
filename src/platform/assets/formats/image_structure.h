// What a PNG or JPEG file says about itself, read from its chunks or markers
// without decoding a pixel. A decoder that pads a cut file or overlooks a bad
// checksum is checked with these first, so every platform refuses the same
// files. Pure code: no GL, no SDL, no system decoder.
#pragma once

#include <cstddef>
#include <cstdint>

struct PngStructure {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;          // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    // Grey (0) and RGB (2) images may name one colour, at the image's bit
    // depth, that is transparent (tRNS); grey uses key[0].
    bool hasColourKey = false;
    std::uint16_t key[3] = {0, 0, 0};
};

// True for a whole PNG: chunks in bounds up to IEND, the critical chunks'
// checksums right, a usable header, image data present, and no more pixels
// than the compressed bytes could hold.
bool readPngStructure(const std::uint8_t* data, std::size_t size, PngStructure& out);

// True for a whole JPEG: markers in order from the start of image through a
// frame header of a usable size and at least one scan to the end of image.
bool readJpegStructure(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                       std::uint32_t& height);
