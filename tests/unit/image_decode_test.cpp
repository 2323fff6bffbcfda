/*
 * Builds small PNG and JPEG files in memory with libpng and libjpeg, runs them through the
 * decoders under test and compares the RGBA result with values worked out here. Each PNG case
 * carries both the packed rows for the writer and the RGBA bytes expected back, so one loop covers
 * them all with an exact comparison; JPEG is lossy and is compared within a tolerance. The refusal
 * tests start from a good file, cut or alter it, and check that decoding fails and, in several
 * places, that no pixels are left behind.
 */
#include "platform/assets/formats/image_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Writers (libpng / libjpeg) for the fixtures.

struct PngLayout {
    int width, height, colourType, depth, interlace;
    // Needs one entry for each y below height, because writePngInto indexes it by row number.
    std::vector<Bytes> rows;            // packed as the PNG stores them
    std::vector<png_color> palette;     // for palette images
    // Matched to the palette by index; PNG treats palette entries beyond the end of this list as
    // opaque.
    std::vector<std::uint8_t> paletteAlpha;  // tRNS for palette images
};

// libpng hands over the file piece by piece; each piece is appended to the Bytes that writePngInto
// registered as the I/O pointer.
void pngAppend(png_structp png, png_bytep data, size_t length) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing is buffered outside the vector, so there is nothing to do. Passing null instead would
// make libpng use its own flush, which expects a FILE.
void pngFlush(png_structp) {}

// Only plain data lives across setjmp here.
bool writePngInto(const PngLayout* layout, Bytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler installed, libpng reports an error by jumping back here, where setjmp
    // then returns non-zero. This must come before the calls below, any of which may jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngAppend, pngFlush);
    png_set_IHDR(png, info, layout->width, layout->height, layout->depth, layout->colourType, layout->interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout->palette.empty())
        png_set_PLTE(png, info, layout->palette.data(), static_cast<int>(layout->palette.size()));
    if (!layout->paletteAlpha.empty())
        png_set_tRNS(png, info, layout->paletteAlpha.data(), static_cast<int>(layout->paletteAlpha.size()),
                     nullptr);
    png_write_info(png, info);
    // Gives 7 for Adam7 and 1 without interlacing. The full set of rows is passed in on each pass,
    // and libpng picks out the pixels that belong to that pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < layout->height; ++y)
            png_write_row(png, layout->rows[static_cast<std::size_t>(y)].data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A failed write marks the test as failed but still returns whatever bytes were produced.
Bytes writePng(const PngLayout& layout) {
    Bytes out;
    EXPECT_TRUE(writePngInto(&layout, &out));
    return out;
}

// Pixels are tightly packed, top row first, with width * components bytes to a row and no padding.
Bytes writeJpeg(int width, int height, int components, J_COLOR_SPACE space, const Bytes& pixels) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);  // the writer is fed good data: default exit is fine
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // A null buffer with size zero makes libjpeg allocate the output itself and grow it as needed;
    // the caller then owns that memory and has to free it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // Chooses its defaults from in_color_space, so that field has to be set first.
    jpeg_set_defaults(&cinfo);
    // TRUE keeps the quantization tables within baseline limits.
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is not const, but the compressor only reads from it. The offset
        // follows next_scanline, which jpeg_write_scanlines advances and which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() +
                                            static_cast<std::size_t>(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The size is final only after jpeg_finish_compress, and the copy has to be made before the
    // buffer is freed.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A smooth colour field (JPEG keeps it closely); alpha varies too.
std::uint8_t channel(int x, int y, int c) { return static_cast<std::uint8_t>((x * 13 + y * 7 + c * 60) % 200 + 20); }

// ---------------------------------------------------------------------------
// PNG

struct PngCase {
    const char* what;
    PngLayout layout;
    Bytes expected;  // RGBA
};

PngCase rgbaCase(bool interlaced) {
    PngCase c{interlaced ? "RGBA 8-bit, Adam7" : "RGBA 8-bit", {7, 5, PNG_COLOR_TYPE_RGBA, 8,
              interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, {}, {}, {}}, {}};
    for (int y = 0; y < 5; ++y) {
        Bytes row;
        for (int x = 0; x < 7; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                // Alpha runs from 0 to 6 * 40 + 4 = 244, so it fits a byte. Pixels with low alpha
                // still expect their full colour back, so a decoder that premultiplied would fail.
                std::uint8_t v = ch == 3 ? static_cast<std::uint8_t>(x * 40 + y) : channel(x, y, ch);
                row.push_back(v);
                c.expected.push_back(v);
            }
        c.layout.rows.push_back(row);
    }
    return c;
}

PngCase paletteCase() {
    // 4-bit indices, two pixels per byte; entry 2 is half transparent.
    PngCase c{"palette 4-bit with tRNS", {5, 2, PNG_COLOR_TYPE_PALETTE, 4, PNG_INTERLACE_NONE, {}, {}, {}}, {}};
    c.layout.palette = {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
    c.layout.paletteAlpha = {255, 0, 128};
    const int idx[2][5] = {{0, 1, 2, 1, 0}, {2, 2, 0, 1, 2}};
    for (int y = 0; y < 2; ++y) {
        // Five 4-bit pixels need three bytes; the low half of the last one is padding.
        Bytes row(3, 0);
        for (int x = 0; x < 5; ++x) {
            // The left pixel of each pair goes into the high four bits. Row 0 holds indices 0, 1,
            // 2, 1, 0 and packs to 0x01, 0x21, 0x00.
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(idx[y][x] << (x % 2 ? 0 : 4));
            const png_color& p = c.layout.palette[static_cast<std::size_t>(idx[y][x])];
            c.expected.insert(c.expected.end(),
                              {p.red, p.green, p.blue, c.layout.paletteAlpha[static_cast<std::size_t>(idx[y][x])]});
        }
        c.layout.rows.push_back(row);
    }
    return c;
}

PngCase grayCase() {
    PngCase c{"gray 8-bit", {4, 3, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, {}, {}, {}}, {}};
    for (int y = 0; y < 3; ++y) {
        Bytes row;
        for (int x = 0; x < 4; ++x) {
            std::uint8_t g = channel(x, y, 0);
            row.push_back(g);
            c.expected.insert(c.expected.end(), {g, g, g, 255});
        }
        c.layout.rows.push_back(row);
    }
    return c;
}

PngCase gray1Case() {
    PngCase c{"gray 1-bit", {10, 1, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, {}, {}, {}}, {}};
    const int bits[10] = {1, 0, 0, 1, 1, 1, 0, 1, 0, 1};
    Bytes row(2, 0);
    for (int x = 0; x < 10; ++x) {
        // The leftmost pixel is the highest bit. The ten bits pack to 0x9D and 0x40, the last six
        // bits being padding.
        if (bits[x]) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        // A 1-bit sample has to be stretched to the full range, so a set bit is 255 and not 1.
        std::uint8_t g = bits[x] ? 255 : 0;
        c.expected.insert(c.expected.end(), {g, g, g, 255});
    }
    c.layout.rows.push_back(row);
    return c;
}

PngCase rgb16Case() {
    // 16-bit samples, big-endian: the high byte survives.
    PngCase c{"RGB 16-bit", {3, 2, PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, {}, {}, {}}, {}};
    for (int y = 0; y < 2; ++y) {
        Bytes row;
        for (int x = 0; x < 3; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                std::uint8_t hi = channel(x, y, ch);
                row.push_back(hi);
                // With a low byte of 0x7F, dropping it and rounding the sample to 8 bits both give
                // the high byte, so either way of reducing passes.
                row.push_back(0x7F);
                c.expected.push_back(hi);
            }
            c.expected.push_back(255);
        }
        c.layout.rows.push_back(row);
    }
    return c;
}

std::vector<PngCase> pngCases() {
    return {rgbaCase(false), rgbaCase(true), paletteCase(), grayCase(), gray1Case(), rgb16Case()};
}

TEST(ImageDecode, PngVariantsDecodeToRgba) {
    for (const PngCase& c : pngCases()) {
        Bytes file = writePng(c.layout);
        RgbaImage img;
        ASSERT_TRUE(decodePng(file.data(), file.size(), img)) << c.what;
        EXPECT_EQ(img.width, c.layout.width) << c.what;
        EXPECT_EQ(img.height, c.layout.height) << c.what;
        EXPECT_EQ(img.pixels, c.expected) << c.what;
        // A fresh image, so pixels left from the direct decodePng call can't make this check pass.
        RgbaImage viaSignature;
        ASSERT_TRUE(decodeImage(file.data(), file.size(), viaSignature)) << c.what;
        EXPECT_EQ(viaSignature.pixels, c.expected) << c.what;
    }
}

TEST(ImageDecode, DamagedPngIsRefused) {
    const Bytes good = writePng(rgbaCase(false).layout);
    RgbaImage img;
    // Covers the empty file up to the file that lacks only its last byte, which belongs to the
    // checksum of IEND.
    for (std::size_t len = 0; len < good.size(); ++len)
        EXPECT_FALSE(decodePng(good.data(), len, img)) << "cut at " << len;
    EXPECT_TRUE(img.pixels.empty());

    // A flipped bit inside the image data fails its chunk's CRC.
    std::size_t idat = 0;
    for (std::size_t i = 8; i + 4 < good.size(); ++i)
        if (std::memcmp(good.data() + i, "IDAT", 4) == 0) idat = i;
    ASSERT_NE(idat, 0u);
    Bytes flipped = good;
    // The chunk's data starts 4 bytes after its type, so this alters the third data byte and
    // leaves the stored checksum as it was.
    flipped[idat + 6] ^= 0x10;
    EXPECT_FALSE(decodePng(flipped.data(), flipped.size(), img));

    // A JPEG is not a PNG.
    Bytes notPng = good;
    // Breaks the "PNG" letters in the signature, so decodeImage finds no format to choose either.
    notPng[1] = 'Q';
    EXPECT_FALSE(decodePng(notPng.data(), notPng.size(), img));
    EXPECT_FALSE(decodeImage(notPng.data(), notPng.size(), img));
}

// Patches IHDR's size and fixes its CRC, as a hostile file would.
Bytes withSize(Bytes file, std::uint32_t width, std::uint32_t height) {
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        // Big-endian, as PNG stores its numbers: the shifts run 24, 16, 8, 0, so 7 becomes 00 00
        // 00 07.
        for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(16, width);
    put32(20, height);
    std::uint32_t crc = 0xFFFFFFFFu;  // PNG's CRC-32 over chunk type and data
    // IHDR's type begins at byte 12, after the 8-byte signature and the 4-byte length. Type and
    // data take 4 + 13 = 17 bytes, so the checksum itself sits at 29.
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= file[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for set bits.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    put32(29, crc);
    return file;
}

TEST(ImageDecode, PngWithAbsurdOrLyingSizeIsRefused) {
    const Bytes good = writePng(rgbaCase(false).layout);
    RgbaImage img;
    Bytes same = withSize(good, 7, 5);  // the patching itself keeps a good file good
    EXPECT_TRUE(decodePng(same.data(), same.size(), img));
    // Over the side limit, zero, or far more pixels than the few bytes could hold.
    for (auto [w, h] : {std::pair{100000u, 1u}, {1u, 100000u}, {16384u, 16384u}, {0u, 5u}}) {
        Bytes bad = withSize(good, w, h);
        EXPECT_FALSE(decodePng(bad.data(), bad.size(), img)) << w << "x" << h;
        // The image still held the 7x5 picture when the loop began, so this also shows that a
        // refused file clears an earlier result.
        EXPECT_TRUE(img.pixels.empty());
    }
}

// ---------------------------------------------------------------------------
// JPEG

TEST(ImageDecode, JpegRgbDecodesClose) {
    const int w = 24, h = 16;
    Bytes rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(20 + x * 8), static_cast<std::uint8_t>(20 + y * 10),
                                   static_cast<std::uint8_t>(200 - x * 3 - y * 3)});  // smooth: JPEG keeps it
    const Bytes file = writeJpeg(w, h, 3, JCS_RGB, rgb);
    RgbaImage img;
    ASSERT_TRUE(decodeImage(file.data(), file.size(), img));
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.pixels.size(), static_cast<std::size_t>(w * h * 4));
    // Keeps the largest error of any colour channel, so one check after the loop covers the whole
    // picture.
    int worst = 0;
    for (int i = 0; i < w * h; ++i) {
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(img.pixels[static_cast<std::size_t>(i * 4 + c)] -
                                             rgb[static_cast<std::size_t>(i * 3 + c)]));
        EXPECT_EQ(img.pixels[static_cast<std::size_t>(i * 4 + 3)], 255);
    }
    EXPECT_LE(worst, 16);
}

TEST(ImageDecode, JpegGrayAndCmyk) {
    const int w = 8, h = 8;
    Bytes gray;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) gray.push_back(static_cast<std::uint8_t>(40 + x * 10 + y * 5));
    Bytes file = writeJpeg(w, h, 1, JCS_GRAYSCALE, gray);
    RgbaImage img;
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), img));
    for (int i = 0; i < w * h; ++i) {
        const std::uint8_t* p = &img.pixels[static_cast<std::size_t>(i * 4)];
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
        EXPECT_NEAR(p[0], gray[static_cast<std::size_t>(i)], 8);
        EXPECT_EQ(p[3], 255);
    }

    // Adobe-style CMYK (stored inverted, 255 = no ink): full magenta ink only.
    Bytes cmyk;
    // Only the second component is 0, full ink, so green should vanish while red and blue stay
    // near 255.
    for (int i = 0; i < w * h; ++i) cmyk.insert(cmyk.end(), {255, 0, 255, 255});
    // For CMYK input libjpeg stores the samples unconverted and adds an Adobe marker to the file.
    file = writeJpeg(w, h, 4, JCS_CMYK, cmyk);
    ASSERT_TRUE(decodeJpeg(file.data(), file.size(), img));
    for (int i = 0; i < w * h; ++i) {
        const std::uint8_t* p = &img.pixels[static_cast<std::size_t>(i * 4)];
        EXPECT_GE(p[0], 245);
        EXPECT_LE(p[1], 10);
        EXPECT_GE(p[2], 245);
    }
}

TEST(ImageDecode, DamagedJpegIsRefused) {
    Bytes rgb;
    for (int i = 0; i < 16 * 16; ++i)
        for (int c = 0; c < 3; ++c) rgb.push_back(channel(i % 16, i / 16, c));
    const Bytes good = writeJpeg(16, 16, 3, JCS_RGB, rgb);
    RgbaImage img;
    ASSERT_TRUE(decodeJpeg(good.data(), good.size(), img));
    // Even a file that lacks only its end marker has to fail. libjpeg's stock data sources merely
    // warn there and supply an end marker of their own.
    for (std::size_t len = 0; len < good.size(); ++len)
        EXPECT_FALSE(decodeJpeg(good.data(), len, img)) << "cut at " << len;
    EXPECT_TRUE(img.pixels.empty());

    // The frame header (SOF0) names a zero height.
    Bytes zero = good;
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 1 < zero.size(); ++i)
        if (zero[i] == 0xFF && zero[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    // After the two marker bytes come a 2-byte length and 1 byte of precision, which puts the
    // height at offsets 5 and 6.
    zero[sof + 5] = 0;
    zero[sof + 6] = 0;
    EXPECT_FALSE(decodeJpeg(zero.data(), zero.size(), img));

    Bytes garbage(300);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // These three bytes open a JPEG, so the data looks like one at first; the fourth is 3 * 37 +
    // 11 = 122, and the rest follows the same formula.
    garbage[0] = 0xFF;
    garbage[1] = 0xD8;
    garbage[2] = 0xFF;
    EXPECT_FALSE(decodeImage(garbage.data(), garbage.size(), img));
    EXPECT_FALSE(decodeImage(nullptr, 0, img));
}

TEST(ImageDecode, FileLoads) {
    const Bytes png = writePng(paletteCase().layout);
    const std::string path = ::testing::TempDir() + "image_decode_test.png";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    // Closing writes out what stdio still buffers, so the loader sees the whole file.
    std::fclose(f);
    RgbaImage img;
    EXPECT_TRUE(loadImageFile(path.c_str(), img));
    EXPECT_EQ(img.pixels, paletteCase().expected);
    // With the file gone, the same path now tests the case of a file that can't be opened.
    std::remove(path.c_str());
    EXPECT_FALSE(loadImageFile(path.c_str(), img));
}

}  // namespace
