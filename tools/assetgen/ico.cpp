// The Windows icon file (.ico) of the window icon, compiled into the Windows
// program as its icon resource: the picture drawn at each size Windows shows
// (title bar, taskbar, Explorer), each a 32-bit BGRA bitmap with its 1-bit
// mask, so no size is scaled at run time.
#include <cstdint>
#include <string>
#include <vector>

#include "assetgen.h"

namespace assetgen {

namespace {

void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The BITMAPINFOHEADER image of an icon entry: double height (colour, then
// mask), rows bottom-up; a pixel is in the mask where it is fully transparent.
Bytes iconBitmap(const Image& image) {
    Bytes out;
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

Bytes iconFile(const std::vector<Image>& pictures) {
    Bytes out;
    put16(out, 0);   // reserved
    put16(out, 1);   // an icon, not a cursor
    put16(out, static_cast<unsigned>(pictures.size()));
    std::vector<Bytes> bitmaps;
    for (const Image& image : pictures) bitmaps.push_back(iconBitmap(image));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(pictures[i].width));   // 256 would be written as 0
        out.push_back(static_cast<std::uint8_t>(pictures[i].height));
        out.push_back(0);   // no palette
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, static_cast<std::uint32_t>(bitmaps[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(bitmaps[i].size());
    }
    for (const Bytes& bitmap : bitmaps) out.insert(out.end(), bitmap.begin(), bitmap.end());
    return out;
}

}  // namespace assetgen
