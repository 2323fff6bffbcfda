// PNG and JPEG through the Windows Imaging Component, giving what the libpng
// and libjpeg loader gives on Linux: straight (not premultiplied) RGBA, 16-bit
// samples cut to their high byte, a grey or RGB colour key turned into alpha,
// Adobe CMYK mixed to RGB. Pixel formats are unpacked here rather than by a
// WIC format converter wherever a converter might round or apply gamma.
#include "platform/assets/formats/image_decode.h"

#include <initguid.h>  // defines the WIC GUIDs here instead of needing them from a library

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <climits>
#include <new>

#include "platform/assets/formats/image_structure.h"

using Microsoft::WRL::ComPtr;

namespace {

// COM for the length of one decode: the game's thread may already have it in
// another mode, which serves as well.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

// The first frame of `data` through the decoder for `container`.
ComPtr<IWICBitmapFrameDecode> firstFrame(IWICImagingFactory* factory, const GUID& container,
                                         const std::uint8_t* data, std::size_t size) {
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (size > UINT_MAX || FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) ||
        FAILED(factory->CreateDecoder(container, nullptr, &decoder)) ||
        FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, &frame)))
        return nullptr;
    return frame;
}

// Raw pixels of `source` in its own format, `bytesPerPixel` each, rows packed.
bool copyPixels(IWICBitmapSource* source, int width, int height, int bytesPerPixel,
                std::vector<std::uint8_t>& raw) {
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t total = stride * static_cast<std::size_t>(height);
    if (stride > UINT_MAX || total > UINT_MAX) return false;
    raw.resize(total);
    return SUCCEEDED(source->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(total), raw.data()));
}

std::uint8_t mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// A pixel format unpacked here: where each of r, g, b, a sits within a pixel
// (-1: none, alpha is then opaque), in samples of `sampleBytes` bytes (16-bit
// samples are little-endian; their high byte is kept).
struct Layout {
    const GUID* format;
    int bytesPerPixel;
    int sampleBytes;
    int r, g, b, a;
};

const Layout kLayouts[] = {
    {&GUID_WICPixelFormat32bppRGBA, 4, 1, 0, 1, 2, 3},
    {&GUID_WICPixelFormat32bppBGRA, 4, 1, 2, 1, 0, 3},
    {&GUID_WICPixelFormat32bppBGR, 4, 1, 2, 1, 0, -1},
    {&GUID_WICPixelFormat24bppRGB, 3, 1, 0, 1, 2, -1},
    {&GUID_WICPixelFormat24bppBGR, 3, 1, 2, 1, 0, -1},
    {&GUID_WICPixelFormat8bppGray, 1, 1, 0, 0, 0, -1},
    {&GUID_WICPixelFormat64bppRGBA, 8, 2, 0, 1, 2, 3},
    {&GUID_WICPixelFormat64bppBGRA, 8, 2, 2, 1, 0, 3},
    {&GUID_WICPixelFormat48bppRGB, 6, 2, 0, 1, 2, -1},
    {&GUID_WICPixelFormat48bppBGR, 6, 2, 2, 1, 0, -1},
    {&GUID_WICPixelFormat16bppGray, 2, 2, 0, 0, 0, -1},
};

const Layout* layoutOf(const GUID& format) {
    for (const Layout& layout : kLayouts)
        if (IsEqualGUID(*layout.format, format)) return &layout;
    return nullptr;
}

std::uint16_t sampleAt(const std::uint8_t* pixel, const Layout& layout, int index) {
    if (layout.sampleBytes == 1) return static_cast<std::uint16_t>(pixel[index] * 257u);
    const std::uint8_t* s = pixel + index * 2;
    return static_cast<std::uint16_t>(s[0] | (s[1] << 8));
}

// A colour key compares the samples at the image's own bit depth, as libpng
// does before it cuts 16 bits to 8; scaled to 16 bits that is the same test
// for every depth (1-bit 1 is 65535, 8-bit 0x2A is 0x2A2A).
std::uint32_t keyTo16Bits(std::uint16_t key, int bitDepth) {
    return bitDepth == 16 ? key : static_cast<std::uint32_t>(key) * 65535u / ((1u << bitDepth) - 1u);
}

void unpack(const std::vector<std::uint8_t>& raw, const Layout& layout, const PngStructure* colourKey,
            RgbaImage& out) {
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.pixels.resize(count * 4);
    std::uint32_t key[3] = {};
    const bool keyed = colourKey && colourKey->hasColourKey;
    if (keyed) {
        for (int c = 0; c < 3; ++c) {
            const std::uint16_t k = colourKey->key[colourKey->colourType == 0 ? 0 : c];
            key[c] = keyTo16Bits(k, colourKey->bitDepth);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* pixel = raw.data() + i * static_cast<std::size_t>(layout.bytesPerPixel);
        const std::uint16_t r = sampleAt(pixel, layout, layout.r);
        const std::uint16_t g = sampleAt(pixel, layout, layout.g);
        const std::uint16_t b = sampleAt(pixel, layout, layout.b);
        std::uint16_t a = layout.a < 0 ? 0xFFFF : sampleAt(pixel, layout, layout.a);
        if (keyed && r == key[0] && g == key[1] && b == key[2]) a = 0;
        std::uint8_t* dst = out.pixels.data() + i * 4;
        dst[0] = static_cast<std::uint8_t>(r >> 8);
        dst[1] = static_cast<std::uint8_t>(g >> 8);
        dst[2] = static_cast<std::uint8_t>(b >> 8);
        dst[3] = static_cast<std::uint8_t>(a >> 8);
    }
}

// WIC gives CMYK as ink amounts (0 = none), Adobe's inversion already undone.
void unpackCmyk(const std::vector<std::uint8_t>& raw, RgbaImage& out) {
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.pixels.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = raw.data() + i * 4;
        const unsigned paper = 255u - s[3];
        std::uint8_t* dst = out.pixels.data() + i * 4;
        dst[0] = mul255(255u - s[0], paper);
        dst[1] = mul255(255u - s[1], paper);
        dst[2] = mul255(255u - s[2], paper);
        dst[3] = 255;
    }
}

bool decodeFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, std::uint32_t width,
                 std::uint32_t height, const PngStructure* colourKey, RgbaImage& out) {
    UINT frameWidth = 0, frameHeight = 0;
    WICPixelFormatGUID format{};
    if (FAILED(frame->GetSize(&frameWidth, &frameHeight)) || frameWidth != width || frameHeight != height ||
        FAILED(frame->GetPixelFormat(&format)))
        return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    std::vector<std::uint8_t> raw;
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK)) {
        if (!copyPixels(frame, out.width, out.height, 4, raw)) return false;
        unpackCmyk(raw, out);
        return true;
    }
    if (const Layout* layout = layoutOf(format)) {
        if (!copyPixels(frame, out.width, out.height, layout->bytesPerPixel, raw)) return false;
        unpack(raw, *layout, colourKey, out);
        return true;
    }
    // Palettes and grey below 8 bits: expanding them to 8-bit BGRA is exact.
    ComPtr<IWICFormatConverter> converter;
    BOOL convertible = FALSE;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->CanConvert(format, GUID_WICPixelFormat32bppBGRA, &convertible)) || !convertible ||
        FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        !copyPixels(converter.Get(), out.width, out.height, 4, raw))
        return false;
    unpack(raw, *layoutOf(GUID_WICPixelFormat32bppBGRA), colourKey, out);
    return true;
}

bool decodeWith(const GUID& container, const std::uint8_t* data, std::size_t size, std::uint32_t width,
                std::uint32_t height, const PngStructure* colourKey, RgbaImage& out) {
    out = RgbaImage{};
    bool ok = false;
    try {
        ComScope com;
        ComPtr<IWICImagingFactory> factory;
        if (com.usable() && SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                                       IID_PPV_ARGS(&factory)))) {
            ComPtr<IWICBitmapFrameDecode> frame = firstFrame(factory.Get(), container, data, size);
            ok = frame && decodeFrame(factory.Get(), frame.Get(), width, height, colourKey, out);
        }
    } catch (const std::bad_alloc&) {
        ok = false;  // out of memory for the pixels
    }
    if (!ok) out = RgbaImage{};
    return ok;
}

}  // namespace

bool decodePng(const std::uint8_t* data, std::size_t size, RgbaImage& out) {
    PngStructure structure;
    if (!readPngStructure(data, size, structure)) {
        out = RgbaImage{};
        return false;
    }
    return decodeWith(GUID_ContainerFormatPng, data, size, structure.width, structure.height, &structure, out);
}

bool decodeJpeg(const std::uint8_t* data, std::size_t size, RgbaImage& out) {
    std::uint32_t width = 0, height = 0;
    if (!readJpegStructure(data, size, width, height)) {
        out = RgbaImage{};
        return false;
    }
    return decodeWith(GUID_ContainerFormatJpeg, data, size, width, height, nullptr, out);
}
