// Title pictures: the night-sky background (JPEG), the wordmark and the start
// prompt (PNG with alpha), and the PNG / JPEG encoders.
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <png.h>

#include "assetgen.h"

namespace assetgen {

namespace {

// Draws the title pictures as floating-point planes and packs finished RGBA images into PNG or
// JPEG bytes held in memory. Lettering runs from a fontconfig pattern to a font file, a FreeType
// face, a size that fits and a coverage plane; blurred copies of that plane become the glow, and
// composeGlowText merges them into an Image. The background is built in layers of doubles, sky,
// stars, hills, then grid, and the order matters because the hills cover what lies behind them
// while the other layers add light. Rounding to bytes happens once, at the end. Failures in fonts
// or encoders surface as std::runtime_error.
constexpr double kPi = 3.14159265358979;

// Where the title screen shows the start prompt once it has slid in: centred
// at (580, 480), the 600 x 100 image at half size; its letters take about
// 260 x 20 pixels of it.
constexpr double kPromptCentreX = 580.0, kPromptCentreY = 480.0;
// Half extents of the box kept darkest: x 440 to 720 and y 466 to 494, a small margin around the
// letters. They must follow the prompt if its text, size or place changes.
constexpr double kPromptHalfWidth = 140.0, kPromptHalfHeight = 14.0;
constexpr double kPromptFade = 34.0;   // the grid comes back over this many pixels

// Clamps before converting, because casting a double outside the byte range is undefined. Adding
// 0.5 rounds to nearest, so 99.6 gives 100.
std::uint8_t toByte(double v) {
    if (v <= 0.0) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v + 0.5);
}

// A float plane, used for coverage and glow masks.
struct Plane {
    int w = 0, h = 0;
    std::vector<float> v;
    Plane(int width, int height) : w(width), h(height), v(static_cast<std::size_t>(width) * height, 0.0f) {}
    // Unchecked, so the caller must keep x and y inside the plane; get() below reads 0 outside it
    // instead.
    float& at(int x, int y) { return v[static_cast<std::size_t>(y) * w + x]; }
    float get(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : v[static_cast<std::size_t>(y) * w + x];
    }
};

// One box-blur pass along rows, then along columns; three passes approach a Gaussian.
void boxBlur(Plane& p, int r) {
    if (r <= 0) return;
    std::vector<float> line;
    // The divisor stays 2r + 1 at the borders too, where pixels outside count as 0, so light near
    // an edge fades instead of piling up.
    const float k = 1.0f / (2 * r + 1);
    for (int y = 0; y < p.h; ++y) {
        // The row is copied because the plane is overwritten in place while the running sum still
        // needs the old values. The sum gains one pixel and loses one at each step, so the cost
        // does not grow with r. With r = 1 the row 0, 3, 0 becomes 1, 1, 1.
        line.assign(p.v.begin() + static_cast<long>(y) * p.w, p.v.begin() + static_cast<long>(y + 1) * p.w);
        double sum = 0.0;
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < p.w) ? line[i] : 0.0f;
        for (int x = 0; x < p.w; ++x) {
            p.at(x, y) = static_cast<float>(sum * k);
            const int add = x + r + 1, sub = x - r;
            if (add < p.w) sum += line[add];
            if (sub >= 0) sum -= line[sub];
        }
    }
    // The columns read what the row pass wrote, which makes the two line blurs equal to one square
    // box blur.
    for (int x = 0; x < p.w; ++x) {
        line.resize(p.h);
        for (int y = 0; y < p.h; ++y) line[y] = p.at(x, y);
        double sum = 0.0;
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < p.h) ? line[i] : 0.0f;
        for (int y = 0; y < p.h; ++y) {
            p.at(x, y) = static_cast<float>(sum * k);
            const int add = y + r + 1, sub = y - r;
            if (add < p.h) sum += line[add];
            if (sub >= 0) sum -= line[sub];
        }
    }
}

// The box radius is half of `radius`, but at least 1, so even 0 blurs a little. A radius of 7
// gives three passes of r = 3, which spread light up to 9 pixels.
void gaussianBlur(Plane& p, int radius) {
    const int r = radius / 2 > 0 ? radius / 2 : 1;
    for (int i = 0; i < 3; ++i) boxBlur(p, r);
}

// ---- text through FreeType ----

struct FontFace {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // A constructor that throws gets no destructor call, so the library must be released by hand
    // when the face cannot be opened.
    explicit FontFace(const char* pattern) {
        const std::string file = findFontFile(pattern);
        if (file.empty()) throw std::runtime_error(std::string("no font for ") + pattern);
        if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("FreeType init failed");
        if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
            FT_Done_FreeType(lib);
            throw std::runtime_error("cannot open font " + file);
        }
    }
    // The face goes first: FT_Done_FreeType also destroys the faces of its library, and releasing
    // one afterwards would touch freed memory.
    ~FontFace() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    // A copy would hold the same two handles and release them a second time.
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
};

// Width in pixels of `text` at `pixelSize` with extra `tracking` between letters.
double textWidth(FontFace& f, const std::string& text, int pixelSize, double tracking) {
    // These steps must match drawText, or text centred by this width would sit off centre. The
    // width of 0 tells FreeType to use the height for both. The face keeps this size afterwards,
    // so each function sets its own.
    FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelSize));
    double x = 0.0;
    FT_UInt prev = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const FT_UInt g = FT_Get_Char_Index(f.face, static_cast<unsigned char>(text[i]));
        // A `prev` of 0 means the first letter or a character the font lacks; neither has a
        // kerning pair.
        if (prev && FT_HAS_KERNING(f.face)) {
            FT_Vector k;
            FT_Get_Kerning(f.face, prev, g, FT_KERNING_DEFAULT, &k);
            x += k.x / 64.0;
        }
        if (FT_Load_Glyph(f.face, g, FT_LOAD_DEFAULT) != 0) throw std::runtime_error("glyph load failed");
        // FreeType advances are in 1/64 pixel: 1280 is 20 pixels.
        x += f.face->glyph->advance.x / 64.0;
        // Nine letters get eight gaps. drawText adds the tracking after the last letter too, which
        // is harmless as nothing is drawn there.
        if (i + 1 < text.size()) x += tracking;
        prev = g;
    }
    return x;
}

// Draws `text` into the coverage plane with its left end at `left` and the
// baseline at `baseline`.
void drawText(FontFace& f, Plane& cover, const std::string& text, int pixelSize, double tracking,
              double left, int baseline) {
    FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelSize));
    double x = left;
    FT_UInt prev = 0;
    for (char ch : text) {
        const FT_UInt g = FT_Get_Char_Index(f.face, static_cast<unsigned char>(ch));
        if (prev && FT_HAS_KERNING(f.face)) {
            FT_Vector k;
            FT_Get_Kerning(f.face, prev, g, FT_KERNING_DEFAULT, &k);
            x += k.x / 64.0;
        }
        // FT_LOAD_RENDER is the default load plus a rendered 8-bit coverage bitmap, so the
        // advances agree with those textWidth measured.
        if (FT_Load_Glyph(f.face, g, FT_LOAD_RENDER) != 0) throw std::runtime_error("glyph render failed");
        const FT_GlyphSlot slot = f.face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        // Only the drawing position is floored; `x` keeps its fraction, so rounding errors do not
        // add up along the word.
        const int ox = static_cast<int>(std::floor(x)) + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while plane rows count downwards: baseline
        // 130 with a top of 73 starts at row 57.
        const int oy = baseline - slot->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                const int px = ox + static_cast<int>(c), py = oy + static_cast<int>(r);
                if (px < 0 || py < 0 || px >= cover.w || py >= cover.h) continue;
                // Rows are `pitch` bytes apart, which can be more than the bitmap's width because
                // of padding.
                const float a = bm.buffer[r * bm.pitch + c] / 255.0f;
                float& dst = cover.at(px, py);
                // Joins coverages without passing 1 where neighbouring glyphs overlap: 0.5 over
                // 0.5 gives 0.75, where a plain sum would overshoot for higher values.
                dst = dst + a - dst * a;
            }
        x += slot->advance.x / 64.0 + tracking;
        prev = g;
    }
}

// Largest pixel size at which the text fits `width`.
int fitSize(FontFace& f, const std::string& text, double width, double tracking, int maxSize) {
    // Steps down one pixel at a time and stops at 8 even if the text is still too wide, so a very
    // long text can exceed `width`.
    int size = maxSize;
    while (size > 8 && textWidth(f, text, size, tracking) > width) --size;
    return size;
}

// Channels on a 0 to 255 scale, not 0 to 1.
struct Rgbf {
    double r, g, b;
};

// Text over its glow: straight (not premultiplied) RGBA.
Image composeGlowText(const Plane& text, const Plane& glow, const Plane& glowWide,
                      const Rgbf& topColour, const Rgbf& bottomColour, const Rgbf& glowColour,
                      int textTop, int textBottom) {
    Image img;
    img.width = text.w;
    img.height = text.h;
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y) {
        // The fill runs from topColour at textTop to bottomColour at textBottom and is held
        // constant beyond them. The max keeps an empty span from dividing by zero.
        double t = static_cast<double>(y - textTop) / std::max(1, textBottom - textTop);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const Rgbf fill{topColour.r + (bottomColour.r - topColour.r) * t,
                        topColour.g + (bottomColour.g - topColour.g) * t,
                        topColour.b + (bottomColour.b - topColour.b) * t};
        for (int x = 0; x < img.width; ++x) {
            const double ta = text.get(x, y);
            // The weighted glows can add up to more than 1; the cap keeps the glow alone slightly
            // transparent.
            double ga = 1.5 * glow.get(x, y) + 0.8 * glowWide.get(x, y);
            ga = ga > 0.95 ? 0.95 : ga;
            // The glow shows only through what the text leaves open. With ta = 0.5 and ga = 0.5,
            // alpha is 0.75 and the colour is two thirds fill, one third glow. Dividing by alpha
            // below makes the colour straight, which is why zero alpha is handled first.
            const double a = ta + ga * (1.0 - ta);
            std::uint8_t* px = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            if (a <= 0.0) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            const double r = (fill.r * ta + glowColour.r * ga * (1.0 - ta)) / a;
            const double g = (fill.g * ta + glowColour.g * ga * (1.0 - ta)) / a;
            const double b = (fill.b * ta + glowColour.b * ga * (1.0 - ta)) / a;
            px[0] = toByte(r);
            px[1] = toByte(g);
            px[2] = toByte(b);
            px[3] = toByte(a * 255.0);
        }
    }
    return img;
}

}  // namespace

// Returns an empty string on failure. fontconfig picks the closest match, so a missing font
// normally yields another font's file rather than nothing.
std::string findFontFile(const char* pattern) {
    std::string result;
    if (!FcInit()) return result;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return result;
    // Both substitutions have to be applied before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        // The string belongs to `match`, so it is copied into `result` before the match is
        // destroyed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
}

// ---- encoders ----

Bytes encodePng(const Image& image) {
    Bytes out;
    // With no error handler given, libpng's default one jumps to png_jmpbuf, so an error in a
    // later call lands in the branch below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("png_create_write_struct failed");
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    // The bytes are appended to `out` as libpng produces them; no flush is needed for memory.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t len) {
            auto* dst = static_cast<Bytes*>(png_get_io_ptr(p));
            dst->insert(dst->end(), data, data + len);
        },
        nullptr);
    // Eight-bit RGBA is exactly how Image stores its pixels, so rows are handed over without
    // conversion.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The highest zlib level costs time only here; the decoded pixels are the same at any level.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&image.rgba[static_cast<std::size_t>(y) * image.width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

struct JpegErrors {
    // Must stay the first member: libjpeg hands back a pointer to `base`, and error_exit casts it
    // to the whole struct to reach `jump`.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

}  // namespace

Bytes encodeJpeg(const Image& image, int quality) {
    // libjpeg reports errors by a call that must not return: jump back here.
    // Everything with a destructor is made before the jump point.
    std::vector<unsigned char> row(static_cast<std::size_t>(image.width) * 3);
    // A null buffer makes jpeg_mem_dest allocate and grow one itself, which the caller then has to
    // free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    // The error manager must be in place before jpeg_create_compress, since that call can already
    // report an error.
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1);
    };
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error("JPEG encoding failed");
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space set beforehand, and overwrites the coding and sampling options, so
    // those are changed only after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Huffman tables fitted to this picture shrink the file without altering its pixels.
    cinfo.optimize_coding = TRUE;
    // Colour at full resolution: decoders fill in half-resolution colour each
    // their own way (libjpeg-turbo and Wine's Windows decoder differ by up to
    // 49 on the stars), so only then is the picture the same on every system.
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, so the loop has no step of its own.
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* src =
            &image.rgba[static_cast<std::size_t>(cinfo.next_scanline) * image.width * 4];
        for (int x = 0; x < image.width; ++x) {
            // Alpha is dropped, not blended: a transparent pixel would show its stored colour.
            row[x * 3 + 0] = src[x * 4 + 0];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Flushes the last data and sets the final `buffer` and `size`, so the copy must come after
    // it. jpeg_destroy_compress does not free this buffer.
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// ---- pictures ----

Image titleBackground() {
    const int W = 1200, H = 600;
    const double horizon = 392.0;
    std::vector<double> r(W * H), g(W * H), b(W * H);
    auto add = [&](int x, int y, double dr, double dg, double db) {
        // Stars near the border reach past it, so stray pixels are dropped here rather than by
        // each caller.
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        const std::size_t i = static_cast<std::size_t>(y) * W + x;
        r[i] += dr;
        g[i] += dg;
        b[i] += db;
    };

    // Sky: deep blue overhead, lifting towards a teal-green glow at the horizon.
    for (int y = 0; y < H; ++y) {
        // Squaring t keeps the sky dark for longer: it starts at (3, 4, 18) and only nears (17,
        // 26, 60) close to the horizon.
        const double t = y / horizon;
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            if (y < horizon) {
                r[i] = 3 + 14 * t * t;
                g[i] = 4 + 22 * t * t;
                b[i] = 18 + 42 * t * t;
            } else {
                const double u = (y - horizon) / (H - horizon);
                r[i] = 4 + 4 * (1 - u);
                g[i] = 8 + 8 * (1 - u);
                b[i] = 14 + 10 * (1 - u);
            }
            const double d = std::fabs(y - horizon);
            // 1 in the middle column and about 0.26 at the left edge, so the horizon glow there
            // adds about 95 green instead of 150.
            const double centre = std::exp(-std::pow((x - 600.0) / 520.0, 2.0));
            const double glow = std::exp(-d / 18.0) * (0.5 + 0.5 * centre);
            const double haze = std::exp(-d / 90.0) * (0.4 + 0.6 * centre);
            r[i] += 20 * glow + 16 * haze;
            g[i] += 150 * glow + 46 * haze;
            b[i] += 110 * glow + 52 * haze;
        }
    }

    // Stars: many faint, a few bright with small cross flares.
    Rng rng(0x57a25eedu);
    // All stars draw from one generator in sequence, so an added, removed or moved draw changes
    // the stars after it.
    for (int s = 0; s < 900; ++s) {
        const double sx = rng.range(0.0, W), u = rng.unit();
        // Squaring crowds the stars towards the top: u = 0.5 lands on row 90, not 181. The 30
        // pixels taken off keep them clear of the horizon.
        const double sy = u * u * (horizon - 30.0);
        // The cube makes bright stars rare: 0.5 gives 50, and passing the flare limit of 150 takes
        // a draw above about 0.855.
        const double bright = std::pow(rng.unit(), 3.0) * 200.0 + 25.0;
        const double radius = 0.55 + 0.9 * (bright / 225.0);
        const double tint = rng.unit();
        const double cr = 0.80 + 0.2 * tint, cg = 0.85 + 0.1 * tint, cb = 1.0 - 0.15 * tint;
        for (int y = static_cast<int>(sy) - 3; y <= static_cast<int>(sy) + 3; ++y)
            for (int x = static_cast<int>(sx) - 3; x <= static_cast<int>(sx) + 3; ++x) {
                const double dx = x + 0.5 - sx, dy = y + 0.5 - sy;
                const double k = bright * std::exp(-(dx * dx + dy * dy) / (2 * radius * radius));
                add(x, y, k * cr, k * cg, k * cb);
            }
        if (bright > 150.0)
            for (int k = 4; k <= 9; ++k) {
                // The arms start 4 pixels out because the disc above already covers 3 on each
                // side.
                const double f = (bright - 100.0) * std::exp(-k / 2.5) * 0.6;
                add(static_cast<int>(sx) + k, static_cast<int>(sy), f * cr, f * cg, f * cb);
                add(static_cast<int>(sx) - k, static_cast<int>(sy), f * cr, f * cg, f * cb);
                add(static_cast<int>(sx), static_cast<int>(sy) + k, f * cr, f * cg, f * cb);
                add(static_cast<int>(sx), static_cast<int>(sy) - k, f * cr, f * cg, f * cb);
            }
    }

    // A low range of hills on the horizon, dark against the glow, rim-lit.
    std::vector<double> ridge(W);
    {
        // A generator of its own keeps the hills unchanged when the stars are altered.
        Rng hr(0x41115eedu);
        double phase[4];
        for (double& p : phase) p = hr.range(0.0, 2 * kPi);
        for (int x = 0; x < W; ++x) {
            const double u = x / static_cast<double>(W);
            const double h = 14 * std::sin(u * 5.1 * kPi + phase[0]) + 9 * std::sin(u * 11.3 * kPi + phase[1]) +
                             4 * std::sin(u * 27.0 * kPi + phase[2]) + 2 * std::sin(u * 61.0 * kPi + phase[3]);
            const double fall = std::fabs(u - 0.5) * 2.0;  // lower in the middle, framing the logo
            // Rows count downwards, so height is subtracted. With h = 0 the ridge stands 12 pixels
            // high in the middle and 30 at the sides.
            ridge[x] = horizon - (6 + (h + 20) * (0.3 + 0.9 * fall * fall));
        }
    }
    for (int x = 0; x < W; ++x)
        for (int y = static_cast<int>(ridge[x]) - 1; y < horizon; ++y) {
            if (y < 0) continue;
            // Share of the pixel below the ridge line, which smooths the outline: for a ridge at
            // 360.3, row 359 gets 0, row 360 gets 0.7 and row 361 gets 1.
            double cover = y + 1 - ridge[x];
            cover = cover < 0 ? 0 : (cover > 1 ? 1 : cover);
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            const double edge = std::exp(-(y - ridge[x]) / 2.0);
            // Blended rather than added, so the hills hide the stars and glow behind them.
            r[i] = r[i] * (1 - cover) + cover * (3 + 10 * edge);
            g[i] = g[i] * (1 - cover) + cover * (6 + 60 * edge);
            b[i] = b[i] * (1 - cover) + cover * (10 + 45 * edge);
        }

    // The ground: a perspective grid of light, supersampled 4 x 4 per pixel.
    // It fades out under the start prompt, which is drawn additively (so it
    // can only brighten) and would otherwise be crossed by the bright lines.
    auto promptShade = [](double x, double y) {
        // Distance outside the box, 0 within it. The grid keeps 3% of its light inside, about half
        // at 17 pixels out and all of it from 34.
        const double dx = std::fmax(std::fabs(x - kPromptCentreX) - kPromptHalfWidth, 0.0);
        const double dy = std::fmax(std::fabs(y - kPromptCentreY) - kPromptHalfHeight, 0.0);
        const double d = std::sqrt(dx * dx + dy * dy) / kPromptFade;
        return d >= 1.0 ? 1.0 : 0.03 + 0.97 * d * d * (3.0 - 2.0 * d);
    };
    const double eye = 1.0, focal = 520.0;
    // Starting one row below the horizon keeps py - horizon at 1.125 or more, so the depth never
    // divides by zero; it runs from about 462 there to 2.5 at the bottom.
    for (int y = static_cast<int>(horizon) + 1; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double line = 0.0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double py = y + (sy + 0.5) / 4.0, px = x + (sx + 0.5) / 4.0;
                    const double depth = eye * focal / (py - horizon);
                    const double wx = (px - 600.0) * depth / focal;
                    const double wz = depth + 0.35;
                    // Distance to the nearest whole number. Doubling wx puts the lengthwise lines
                    // half a unit apart, while the cross lines are one unit apart.
                    const double fx = std::fabs(wx * 2.0 - std::round(wx * 2.0));
                    const double fz = std::fabs(wz - std::round(wz));
                    const double on = (fx < 0.03 || fz < 0.04) ? 1.0 : 0.0;
                    // Far lines fade out before they crowd together at the horizon.
                    line += on * std::exp(-depth / 11.0);
                }
            // Dividing by 16 averages the samples, so a line covering part of a pixel lights it in
            // proportion.
            line *= promptShade(x + 0.5, y + 0.5) / 16.0;
            const std::size_t i = static_cast<std::size_t>(y) * W + x;
            r[i] += 36 * line;
            g[i] += 215 * line;
            b[i] += 150 * line;
        }

    Image img;
    img.width = W;
    img.height = H;
    img.rgba.resize(static_cast<std::size_t>(W) * H * 4);
    // Overlapping lights may have passed 255 by now; toByte cuts them off only here, so no layer
    // loses detail earlier.
    for (std::size_t i = 0; i < static_cast<std::size_t>(W) * H; ++i) {
        img.rgba[i * 4 + 0] = toByte(r[i]);
        img.rgba[i * 4 + 1] = toByte(g[i]);
        img.rgba[i * 4 + 2] = toByte(b[i]);
        img.rgba[i * 4 + 3] = 255;
    }
    return img;
}

Image titleLogo() {
    const int W = 800, H = 200;
    FontFace font("DejaVu Sans:bold");
    const std::string word = "KESTRAVON";
    const double tracking = 10.0;
    // Fitting 690 of the 800 pixels leaves at least 55 on each side for the glow.
    const int size = fitSize(font, word, 690.0, tracking, 160);
    const double width = textWidth(font, word, size, tracking);
    // Capitals are taken as 0.73 of the pixel size. At size 100 that is 73, giving a baseline of
    // 130: centred, then raised by 6 to make room for the trail.
    const int capHeight = static_cast<int>(size * 0.73);
    const int baseline = (H + capHeight) / 2 - 6;
    Plane text(W, H);
    drawText(font, text, word, size, tracking, (W - width) * 0.5, baseline);

    // The light trail under the name: a thin line fading out at both ends.
    Plane trail(W, H);
    const int lineY = baseline + 16;
    for (int x = 0; x < W; ++x) {
        // u reaches 1 at 352 pixels from the centre, so the trail fades to nothing at columns 48
        // and 752.
        const double u = (x - W * 0.5) / (W * 0.44);
        const double k = u * u >= 1.0 ? 0.0 : std::pow(1.0 - u * u, 1.5);
        for (int dy = -2; dy <= 2; ++dy) {
            const double v = k * std::exp(-dy * dy / 1.2);
            if (lineY + dy >= 0 && lineY + dy < H) trail.at(x, lineY + dy) = static_cast<float>(v);
        }
    }
    Plane glow = text, wide = text;
    // The trail joins the glow planes at full strength and the text at 0.85. This has to precede
    // the blurs, or the trail would have no halo.
    for (std::size_t i = 0; i < glow.v.size(); ++i) {
        glow.v[i] = std::fmax(glow.v[i], trail.v[i]);
        wide.v[i] = glow.v[i];
        text.v[i] = std::fmax(text.v[i], trail.v[i] * 0.85f);
    }
    gaussianBlur(glow, 7);
    gaussianBlur(wide, 26);
    // The gradient spans the capitals only; the trail lies below the baseline and so takes the
    // bottom colour.
    return composeGlowText(text, glow, wide, {255, 255, 255}, {190, 255, 215}, {40, 255, 120},
                           baseline - capHeight, baseline);
}

Image enterPrompt() {
    const int W = 600, H = 100;
    FontFace font("DejaVu Sans:bold");
    const std::string words = "Press Enter to start";
    const double tracking = 2.0;
    // The title screen shows this at half size, so a limit of 520 means at most 260 pixels there,
    // inside the 280 that the grid darkens.
    const int size = fitSize(font, words, 520.0, tracking, 64);
    const double width = textWidth(font, words, size, tracking);
    const int capHeight = static_cast<int>(size * 0.73);
    const int baseline = (H + capHeight) / 2;
    Plane text(W, H);
    drawText(font, text, words, size, tracking, (W - width) * 0.5, baseline);
    Plane glow = text, wide = text;
    gaussianBlur(glow, 5);
    gaussianBlur(wide, 14);
    // Weakened after blurring, which brings composeGlowText's weights of 1.5 and 0.8 down to 1.2
    // and 0.56 for a softer halo than the logo's.
    for (float& v : glow.v) v *= 0.8f;
    for (float& v : wide.v) v *= 0.7f;
    return composeGlowText(text, glow, wide, {255, 255, 255}, {225, 245, 255}, {150, 230, 255},
                           baseline - capHeight, baseline);
}

}  // namespace assetgen
