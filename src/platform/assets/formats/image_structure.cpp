#include "platform/assets/formats/image_structure.h"

#include <cstring>

#include "platform/assets/formats/image_decode.h"

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t bigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// ---------------------------------------------------------------------------
// PNG

constexpr std::size_t kPngSignatureBytes = 8;

// PNG's CRC-32 (ISO 3309), over a chunk's type and data.
std::uint32_t pngCrc(const std::uint8_t* p, std::size_t n) {
    static const auto table = [] {
        struct Table {
            std::uint32_t v[256];
        } t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table.v[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool isChunk(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

int pngChannels(int colourType) {
    switch (colourType) {
        case 0: return 1;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        case 6: return 4;
        default: return 0;
    }
}

bool pngDepthAllowed(int colourType, int depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

bool readPngHeader(const std::uint8_t* p, std::uint32_t length, std::size_t fileSize, PngStructure& out) {
    if (length != 13) return false;
    out.width = bigEndian32(p);
    out.height = bigEndian32(p + 4);
    out.bitDepth = p[8];
    out.colourType = p[9];
    const int compression = p[10], filter = p[11], interlace = p[12];
    if (out.width == 0 || out.height == 0 || out.width > kMaxImageSide || out.height > kMaxImageSide)
        return false;
    if (!pngDepthAllowed(out.colourType, out.bitDepth) || compression != 0 || filter != 0 || interlace > 1)
        return false;
    // Deflate cannot shrink data by much more than 1:1032, so a header whose
    // pixels could not fit in the bytes we hold is a lie.
    const std::uint64_t rowBytes =
        (std::uint64_t{out.width} * static_cast<std::uint64_t>(pngChannels(out.colourType) * out.bitDepth) + 7) / 8;
    return (rowBytes + 1) * out.height / 1100 <= fileSize;
}

// Only the first tRNS before the image data counts; one of the wrong length
// is ignored. Keys are kept to the bits the image's samples have.
void readColourKey(const std::uint8_t* p, std::uint32_t length, PngStructure& out) {
    const std::uint16_t mask =
        out.bitDepth == 16 ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>((1u << out.bitDepth) - 1u);
    if (out.colourType == 0 && length == 2) {
        out.key[0] = bigEndian16(p) & mask;
        out.hasColourKey = true;
    } else if (out.colourType == 2 && length == 6) {
        for (int c = 0; c < 3; ++c) out.key[c] = bigEndian16(p + 2 * c) & mask;
        out.hasColourKey = true;
    }
}

// ---------------------------------------------------------------------------
// JPEG

bool isFrameHeader(std::uint8_t marker) {
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isApplicationOrComment(std::uint8_t marker) { return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE; }

bool isStandalone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// From the first byte after a scan header to the next marker's 0xFF; `size`
// when the data ends first. Stuffed zeros and restart markers belong to the scan.
std::size_t skipEntropyData(const std::uint8_t* data, std::size_t size, std::size_t pos) {
    while (pos + 1 < size) {
        if (data[pos] != 0xFF) {
            ++pos;
            continue;
        }
        const std::uint8_t next = data[pos + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            pos += 2;
        else if (next == 0xFF)
            ++pos;
        else
            return pos;
    }
    return size;
}

}  // namespace

bool readPngStructure(const std::uint8_t* data, std::size_t size, PngStructure& out) {
    out = PngStructure{};
    if (!hasPngSignature(data, size)) return false;
    std::size_t pos = kPngSignatureBytes;
    bool header = false, palette = false, imageData = false;
    while (size - pos >= 12) {
        const std::uint32_t length = bigEndian32(data + pos);
        const std::uint8_t* type = data + pos + 4;
        if (length > 0x7FFFFFFFu || length > size - pos - 12) return false;
        const std::uint8_t* body = type + 4;
        const bool critical = (type[0] & 0x20) == 0;
        const bool intact = pngCrc(type, length + 4) == bigEndian32(body + length);
        pos += std::size_t{length} + 12;
        if (!intact) {
            if (critical) return false;
            continue;  // a damaged ancillary chunk is skipped, as libpng does
        }
        if (!header) {
            if (!isChunk(type, "IHDR") || !readPngHeader(body, length, size, out)) return false;
            header = true;
        } else if (isChunk(type, "PLTE")) {
            palette = true;
        } else if (isChunk(type, "tRNS")) {
            if (!imageData && !out.hasColourKey) readColourKey(body, length, out);
        } else if (isChunk(type, "IDAT")) {
            if (out.colourType == 3 && !palette) return false;
            imageData = true;
        } else if (isChunk(type, "IEND")) {
            return imageData;
        } else if (critical) {
            return false;  // a critical chunk nobody knows
        }
    }
    return false;  // cut before IEND
}

bool readJpegStructure(const std::uint8_t* data, std::size_t size, std::uint32_t& width,
                       std::uint32_t& height) {
    width = height = 0;
    if (!hasJpegSignature(data, size)) return false;
    std::size_t pos = 2;
    bool frame = false, scan = false;
    while (pos < size) {
        if (data[pos] != 0xFF) return false;  // stray bytes between segments
        while (pos < size && data[pos] == 0xFF) ++pos;
        if (pos >= size) return false;
        const std::uint8_t marker = data[pos++];
        if (marker == 0xD9) return frame && scan;
        if (isStandalone(marker)) continue;
        if (marker == 0x00 || marker == 0xD8 || size - pos < 2) return false;
        std::size_t length = bigEndian16(data + pos);
        // An application or comment segment shorter than its own length field
        // holds nothing; libjpeg reads on after the field.
        if (length < 2 && isApplicationOrComment(marker)) length = 2;
        if (length < 2 || length > size - pos) return false;
        if (isFrameHeader(marker)) {
            if (frame || length < 8) return false;
            height = bigEndian16(data + pos + 3);
            width = bigEndian16(data + pos + 5);
            if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
            frame = true;
        }
        pos += length;
        if (marker == 0xDA) {
            if (!frame) return false;
            pos = skipEntropyData(data, size, pos);
            scan = true;
        }
    }
    return false;  // cut before the end of image
}
