// The Windows icon file (.ico) of the window icon, compiled into the Windows
// program as its icon resource: the picture at 48, 32 and 16 pixels, each a
// 32-bit BGRA bitmap with its 1-bit mask, so every Windows picks the size it
// draws (title bar, taskbar, Explorer) without scaling at run time.
#include <cstdint>
#include <string>
#include <vector>

#include "assetgen.h"

namespace assetgen {

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The BITMAPINFOHEADER image of an icon entry: double height (colour, then
// mask), rows bottom-up; a pixel is in the mask where it is fully transparent.
std::vector<std::uint8_t> iconBitmap(const Image& image) {
    std::vector<std::uint8_t> out;
    const int w = image.width, h = image.height;
    const std::size_t maskRow = static_cast<std::size_t>((w + 31) / 32) * 4;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(w));
    put32(out, static_cast<std::uint32_t>(h * 2));
    put16(out, 1);    // planes
    put16(out, 32);   // bits per pixel
    put32(out, 0);    // uncompressed
    put32(out, static_cast<std::uint32_t>(static_cast<std::size_t>(w) * h * 4 + maskRow * h));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            out.push_back(p[3]);
        }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(maskRow, 0);
        for (int x = 0; x < w; ++x)
            if (image.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + 3] == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

Image shrinkImage(const Image& image, int size) {
    Image out;
    out.width = out.height = size;
    out.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
    const double step = static_cast<double>(image.width) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Average over the source area, weighted by alpha so the dark tile
            // does not bleed into transparent corners.
            double r = 0, g = 0, b = 0, a = 0, n = 0;
            const int x0 = static_cast<int>(x * step), x1 = static_cast<int>((x + 1) * step);
            const int y0 = static_cast<int>(y * step), y1 = static_cast<int>((y + 1) * step);
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p =
                        &image.rgba[(static_cast<std::size_t>(sy) * image.width + sx) * 4];
                    const double alpha = p[3] / 255.0;
                    r += p[0] * alpha;
                    g += p[1] * alpha;
                    b += p[2] * alpha;
                    a += alpha;
                    n += 1;
                }
            std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            if (a > 0) {
                q[0] = static_cast<std::uint8_t>(r / a + 0.5);
                q[1] = static_cast<std::uint8_t>(g / a + 0.5);
                q[2] = static_cast<std::uint8_t>(b / a + 0.5);
            }
            q[3] = static_cast<std::uint8_t>(a / n * 255.0 + 0.5);
        }
    return out;
}

std::vector<std::uint8_t> iconFile(const Image& icon) {
    std::vector<Image> sizes{icon};
    for (int size : {32, 16})
        if (size < icon.width) sizes.push_back(shrinkImage(icon, size));

    std::vector<std::uint8_t> out;
    put16(out, 0);   // reserved
    put16(out, 1);   // an icon, not a cursor
    put16(out, static_cast<unsigned>(sizes.size()));
    std::vector<std::vector<std::uint8_t>> bitmaps;
    for (const Image& image : sizes) bitmaps.push_back(iconBitmap(image));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(sizes[i].width));   // 256 would be 0
        out.push_back(static_cast<std::uint8_t>(sizes[i].height));
        out.push_back(0);   // no palette
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(bitmaps[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(bitmaps[i].size());
    }
    for (const std::vector<std::uint8_t>& bitmap : bitmaps) out.insert(out.end(), bitmap.begin(), bitmap.end());
    return out;
}

}  // namespace assetgen
