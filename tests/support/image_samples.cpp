/*
 * Encodes small pictures in memory, with rows computed from position alone so that the encoders
 * get the same input on every run. A table drives the PNG writer, whose output reaches the
 * sample's byte vector through a libpng callback; the JPEG writer takes its options as arguments
 * and copies the result out of libjpeg's buffer. Both feed one list. A libpng error empties the
 * whole list, while a libjpeg error ends the process through its default handler.
 */
#include "image_samples.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

namespace {

using Bytes = std::vector<unsigned char>;

// libpng calls this repeatedly with pieces of the file, so each piece goes after the last. The io
// pointer is the vector given to png_set_write_fn.
void append(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// A null flush function would select libpng's own, which treats the io pointer as a FILE.
void noFlush(png_structp) {}

struct PngVariant {
    const char* name;
    int width, height, colourType, depth, interlace;
    bool transparency;   // tRNS: palette alpha, or a colour key
    bool linearGamma = false;   // gAMA of 1.0, which a decoder must not apply
};

// Rows are generated from (x, y). A grey colour key is 0; an RGB one is the
// first pixel's colour, so some pixels match it. Only plain data lives across
// setjmp.
bool writePng(Bytes* out, const PngVariant* v) {
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // Any later libpng error jumps back here. `p` and `info` are set before this point and not
    // changed until the final cleanup, so they are still valid to destroy.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return false;
    }
    png_set_write_fn(p, out, append, noFlush);
    png_set_IHDR(p, info, static_cast<png_uint_32>(v->width), static_cast<png_uint_32>(v->height), v->depth,
                 v->colourType, v->interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Four colours fill the range of a 2-bit index, so no packed pixel can point outside the
    // palette.
    png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    png_byte alpha[4] = {255, 128, 0, 64};
    png_color_16 key = {};
    if (v->colourType == PNG_COLOR_TYPE_RGB) {
        if (v->depth == 8) {
            key.red = 0;
            key.green = 29;
            key.blue = 58;
        } else {
            // In row 0 the bytes run 00 1D 3A 57 74 91, and 16-bit samples are stored high byte
            // first, which gives these three values. Changing the row formula means changing both
            // keys.
            key.red = 0x001D;
            key.green = 0x3A57;
            key.blue = 0x7491;
        }
    }
    if (v->colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(p, info, palette, 4);
    if (v->transparency) png_set_tRNS(p, info, alpha, v->colourType == PNG_COLOR_TYPE_PALETTE ? 4 : 0, &key);
    if (v->linearGamma) png_set_gAMA_fixed(p, info, PNG_FP_1);
    png_write_info(p, info);
    // Seven passes for Adam7, otherwise one. libpng wants every full row again in each pass and
    // picks out the pixels itself, so the row must not depend on `pass`.
    const int passes = png_set_interlace_handling(p);
    // The widest row is 20 pixels of 16-bit RGB, 120 bytes; a larger variant must still fit.
    unsigned char row[256];
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < v->height; ++y) {
            // The sum wraps at 256: byte 7 of row 1 is 203 + 71 = 274, stored as 18.
            for (int i = 0; i < 256; ++i) row[i] = static_cast<unsigned char>(i * 29 + y * 71);
            png_write_row(p, row);
        }
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return true;
}

// `fullChroma`: colour stored at full resolution (4:4:4) instead of libjpeg's
// default of half resolution both ways (4:2:0).
Bytes writeJpeg(int w, int h, int comps, J_COLOR_SPACE space, bool progressive, bool fullChroma = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);  // fed good data: the default exit is fine
    jpeg_create_compress(&c);
    // Starting from null and zero makes libjpeg allocate the buffer, which is then ours to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = comps;
    c.in_color_space = space;
    // The defaults depend on the input colour space, so that is set first; quality, progression
    // and sampling come after, or they would be overwritten.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    // Brightness is sampled 2x2 against 1x1 for chroma by default; lowering it to 1x1 makes them
    // equal.
    if (fullChroma) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    Bytes row(static_cast<std::size_t>(w * comps));
    while (c.next_scanline < c.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i * 9 + c.next_scanline * 13);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // `buffer` and `size` are final only once jpeg_finish_compress has run.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace

std::vector<ImageSample> imageSamples() {
    static const PngVariant pngs[] = {
        {"rgba8.png", 4, 3, PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE, false},
        {"rgb8_adam7.png", 9, 9, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, false},
        {"palette2_trns.png", 5, 2, PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE, true},
        {"gray16.png", 3, 3, PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE, false},
        {"gray1_trns.png", 11, 2, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, true},
        {"grayalpha8_adam7.png", 5, 5, PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_ADAM7, false},
        {"rgb8_trns.png", 20, 12, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, true},
        {"rgb16_trns.png", 20, 12, PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, true},
        {"rgba16_adam7.png", 7, 6, PNG_COLOR_TYPE_RGBA, 16, PNG_INTERLACE_ADAM7, false},
        {"grayalpha16.png", 6, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 16, PNG_INTERLACE_NONE, false},
        {"gray4.png", 9, 4, PNG_COLOR_TYPE_GRAY, 4, PNG_INTERLACE_NONE, false},
        {"rgba8_gamma.png", 8, 4, PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE, false, true},
    };
    std::vector<ImageSample> samples;
    for (const PngVariant& v : pngs) {
        ImageSample s{v.name, {}};
        if (!writePng(&s.bytes, &v)) return {};
        samples.push_back(std::move(s));
    }
    samples.push_back({"rgb_baseline.jpg", writeJpeg(8, 8, 3, JCS_RGB, false)});
    samples.push_back({"rgb_progressive.jpg", writeJpeg(16, 9, 3, JCS_RGB, true)});
    samples.push_back({"gray.jpg", writeJpeg(8, 4, 1, JCS_GRAYSCALE, false)});
    samples.push_back({"cmyk.jpg", writeJpeg(8, 8, 4, JCS_CMYK, false)});
    // A size that is no multiple of the 16-pixel blocks chroma is stored in.
    samples.push_back({"rgb_odd_size.jpg", writeJpeg(37, 21, 3, JCS_RGB, false)});
    // Same size and pixels as rgb_odd_size.jpg, so the two differ only in chroma sampling.
    samples.push_back({"rgb444_baseline.jpg", writeJpeg(37, 21, 3, JCS_RGB, false, true)});
    samples.push_back({"rgb444_progressive.jpg", writeJpeg(16, 9, 3, JCS_RGB, true, true)});
    return samples;
}
