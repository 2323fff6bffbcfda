// Writes tiny PNG and JPEG files in the variants the decoder handles, as fuzz
// seeds: make_image_seeds <folder>.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

void save(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::exit(1);
    std::fclose(f);
}

void append(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void noFlush(png_structp) {}

// Rows are generated from (x, y); only plain data lives across setjmp.
bool png(std::vector<unsigned char>* out, int w, int h, int type, int depth, int interlace, bool trns) {
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return false;
    }
    png_set_write_fn(p, out, append, noFlush);
    png_set_IHDR(p, info, w, h, depth, type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    png_byte alpha[4] = {255, 128, 0, 64};
    png_color_16 key = {};
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(p, info, palette, 4);
    if (trns) png_set_tRNS(p, info, alpha, type == PNG_COLOR_TYPE_PALETTE ? 4 : 0, &key);
    png_write_info(p, info);
    const int passes = png_set_interlace_handling(p);
    unsigned char row[256];
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            for (int i = 0; i < 256; ++i) row[i] = static_cast<unsigned char>(i * 29 + y * 71);
            png_write_row(p, row);
        }
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return true;
}

std::vector<unsigned char> jpeg(int w, int h, int comps, J_COLOR_SPACE space, bool progressive) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = comps;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w * comps));
    while (c.next_scanline < c.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i * 9 + c.next_scanline * 13);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = std::string(argv[1]) + "/";
    struct {
        const char* name;
        int w, h, type, depth, interlace;
        bool trns;
    } pngs[] = {
        {"rgba8.png", 4, 3, PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE, false},
        {"rgb8_adam7.png", 9, 9, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, false},
        {"palette2_trns.png", 5, 2, PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE, true},
        {"gray16.png", 3, 3, PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE, false},
        {"gray1_trns.png", 11, 2, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, true},
        {"grayalpha8_adam7.png", 5, 5, PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_ADAM7, false},
    };
    for (const auto& p : pngs) {
        std::vector<unsigned char> bytes;
        if (!png(&bytes, p.w, p.h, p.type, p.depth, p.interlace, p.trns)) return 1;
        save(dir + p.name, bytes);
    }
    save(dir + "rgb_baseline.jpg", jpeg(8, 8, 3, JCS_RGB, false));
    save(dir + "rgb_progressive.jpg", jpeg(16, 9, 3, JCS_RGB, true));
    save(dir + "gray.jpg", jpeg(8, 4, 1, JCS_GRAYSCALE, false));
    save(dir + "cmyk.jpg", jpeg(8, 8, 4, JCS_CMYK, false));
    return 0;
}
