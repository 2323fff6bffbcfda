#include "platform/assets/formats/image_decode.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>

#include <jpeglib.h>
#include <png.h>

// Both libraries report errors by longjmp. The functions that call setjmp hold
// only plain C data (no object with a destructor lives across the jump), and
// the library state is destroyed on every path by their callers or themselves.

namespace {

// ---------------------------------------------------------------------------
// PNG

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void pngRead(png_structp png, png_bytep dst, size_t length) {
    PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(dst, src->data + src->pos, length);
    src->pos += length;
}

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Decodes into `out`; false if libpng gave up. `png` and `info` stay owned by
// the caller, who destroys them whatever happens here.
bool readPng(png_structp png, png_infop info, std::size_t dataSize, RgbaImage& out) {
    if (setjmp(png_jmpbuf(png))) return false;

    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return false;

    // Deflate cannot shrink data by much more than 1:1032, so a header whose
    // pixels could not fit in the bytes we hold is a lie; refuse it before
    // allocating for it.
    const std::size_t rawRow = png_get_rowbytes(png, info) + 1;
    if (rawRow * height / 1100 > dataSize) return false;

    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colour & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    if (png_get_rowbytes(png, info) != stride) return false;
    out.pixels.assign(stride * height, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, out.pixels.data() + stride * y, nullptr);
    // Reading to the end checks the last chunks and their CRCs: a cut file fails.
    png_read_end(png, nullptr);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

// ---------------------------------------------------------------------------
// JPEG

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Warnings (level -1) are corrupt or missing data: treated as errors, so a cut
// file does not come out padded with grey. Trace messages are ignored.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}

std::uint8_t mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// Decodes into `out`; false on any error. `cinfo` is zeroed by the caller, who
// destroys it whatever happens here (also if an allocation throws).
bool readJpeg(jpeg_decompress_struct& cinfo, JpegError& err, const std::uint8_t* data,
              std::size_t size, RgbaImage& out) {
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegEmitMessage;
    err.mgr.output_message = jpegOutputMessage;
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    // Progressive images keep all coefficients in memory: bound that.
    cinfo.mem->max_memory_to_use = 256L << 20;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width == 0 ||
        cinfo.image_height == 0 || cinfo.image_width > kMaxImageSide || cinfo.image_height > kMaxImageSide)
        return false;
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
        case JCS_CMYK:
        case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
        default: cinfo.out_color_space = JCS_RGB; break;
    }
    jpeg_start_decompress(&cinfo);
    const JDIMENSION width = cinfo.output_width;
    const JDIMENSION height = cinfo.output_height;
    const int comps = cinfo.output_components;
    // Adobe writes CMYK inverted (0 = full ink).
    const bool invertedCmyk = cinfo.saw_Adobe_marker;
    if (comps != 1 && comps != 3 && comps != 4) return false;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                width * static_cast<JDIMENSION>(comps), 1);
    // Grown as rows arrive, so a header promising a huge image costs nothing
    // until its data actually decodes. Address space for an ordinary picture
    // is reserved at once (untouched pages cost nothing), which spares
    // copying the rows on every doubling.
    out.pixels.clear();
    const std::size_t whole = stride * height;
    if (whole <= (std::size_t{64} << 20)) out.pixels.reserve(whole);
    while (cinfo.output_scanline < height) {
        const JDIMENSION y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) break;
        out.pixels.resize(stride * (static_cast<std::size_t>(y) + 1));
        std::uint8_t* dst = out.pixels.data() + stride * y;
        const JSAMPLE* src = row[0];
        for (JDIMENSION x = 0; x < width; ++x, dst += 4) {
            if (comps == 1) {
                dst[0] = dst[1] = dst[2] = src[x];
            } else if (comps == 3) {
                dst[0] = src[x * 3];
                dst[1] = src[x * 3 + 1];
                dst[2] = src[x * 3 + 2];
            } else {
                unsigned c = src[x * 4], m = src[x * 4 + 1], yy = src[x * 4 + 2], k = src[x * 4 + 3];
                if (!invertedCmyk) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                dst[0] = mul255(c, k);
                dst[1] = mul255(m, k);
                dst[2] = mul255(yy, k);
            }
            dst[3] = 255;
        }
    }
    if (cinfo.output_scanline != height) return false;
    jpeg_finish_decompress(&cinfo);
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

}  // namespace

bool decodePng(const std::uint8_t* data, std::size_t size, RgbaImage& out) {
    out = RgbaImage{};
    if (!hasPngSignature(data, size)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    PngSource src{data, size, 0};
    png_set_read_fn(png, &src, pngRead);
    bool ok = false;
    try {
        ok = readPng(png, info, size, out);
    } catch (...) {
        ok = false;  // out of memory for the pixels
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) out = RgbaImage{};
    return ok;
}

bool decodeJpeg(const std::uint8_t* data, std::size_t size, RgbaImage& out) {
    out = RgbaImage{};
    if (!hasJpegSignature(data, size)) return false;
    jpeg_decompress_struct cinfo;
    JpegError err;
    std::memset(&cinfo, 0, sizeof cinfo);  // destroying a never-created struct is then harmless
    bool ok = false;
    try {
        ok = readJpeg(cinfo, err, data, size, out);
    } catch (...) {
        ok = false;  // out of memory for the pixels
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) out = RgbaImage{};
    return ok;
}
