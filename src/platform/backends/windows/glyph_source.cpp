// Glyphs from the system's own fonts through GDI. The face asked for comes
// first where the system has it; then, character by character, the Japanese
// faces Windows ships, then any face that declares the Japanese character
// set, so Japanese text never shows as boxes. The shared atlas adds the
// outline.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/windows/windows_internal.h"
#include "platform/gl/glyph_source.h"

namespace fonttext {

namespace {

// Stand-ins in order: the faces of Windows' Japanese user interface, newest
// look first.
constexpr const wchar_t* kJapaneseFaces[] = {L"Meiryo", L"Yu Gothic UI", L"MS UI Gothic"};

// GGO_GRAY8_BITMAP gives 65 levels of coverage.
constexpr int kGrayLevels = 64;

int CALLBACK collectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* names = reinterpret_cast<std::vector<std::wstring>*>(param);
    // Vertical-writing variants ("@MS UI Gothic") lay glyphs on their side.
    if (font->lfFaceName[0] == L'@' || !(type & TRUETYPE_FONTTYPE)) return 1;
    const std::wstring name = font->lfFaceName;
    if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
    return 1;
}

// Faces the system has of the given family and character set (DEFAULT_CHARSET:
// any); all faces of the set when family is empty.
std::vector<std::wstring> facesOf(HDC dc, const std::wstring& family, BYTE charSet) {
    std::vector<std::wstring> names;
    LOGFONTW query{};
    query.lfCharSet = charSet;
    if (family.size() >= LF_FACESIZE) return names;
    std::copy(family.begin(), family.end(), query.lfFaceName);
    EnumFontFamiliesExW(dc, &query, collectFace, reinterpret_cast<LPARAM>(&names), 0);
    return names;
}

std::wstring wideName(const char* family) {
    if (family == nullptr) return {};
    // Face names are plain ASCII in practice; anything else is taken as Shift-JIS,
    // as every other text of the game is.
    return winkit::wideFromShiftJis(family);
}

class GdiGlyphSource final : public GlyphSource {
public:
    GdiGlyphSource(HDC dc, const FontSettings& settings) : dc_(dc), settings_(settings) {}

    ~GdiGlyphSource() override {
        if (dc_ != nullptr) {
            SelectObject(dc_, GetStockObject(SYSTEM_FONT));
            DeleteDC(dc_);
        }
        for (Face& face : faces_) DeleteObject(face.font);
    }

    GdiGlyphSource(const GdiGlyphSource&) = delete;
    GdiGlyphSource& operator=(const GdiGlyphSource&) = delete;

    // Adds a face of the chain; the first one sets the line box.
    bool addFace(const std::wstring& name, BYTE charSet) {
        for (const Face& face : faces_)
            if (face.name == name) return true;
        LOGFONTW wanted{};
        wanted.lfHeight = -std::max(1, settings_.size);   // negative: the em height
        wanted.lfWeight = std::clamp(settings_.weight, 1, 1000);
        wanted.lfItalic = settings_.italic ? TRUE : FALSE;
        wanted.lfCharSet = charSet;
        wanted.lfOutPrecision = OUT_TT_PRECIS;
        wanted.lfQuality = ANTIALIASED_QUALITY;
        if (name.size() >= LF_FACESIZE) return false;
        std::copy(name.begin(), name.end(), wanted.lfFaceName);
        HFONT font = CreateFontIndirectW(&wanted);
        if (font == nullptr) return false;
        SelectObject(dc_, font);
        if (faces_.empty()) {
            TEXTMETRICW metrics{};
            if (!GetTextMetricsW(dc_, &metrics)) {
                DeleteObject(font);
                return false;
            }
            ascender_ = metrics.tmAscent;
            lineHeight_ = std::max<int>(metrics.tmHeight, 1);
        }
        faces_.push_back(Face{name, font});
        return true;
    }

    bool empty() const { return faces_.empty(); }

    int ascender() const override { return ascender_; }
    int lineHeight() const override { return lineHeight_; }

    bool rasterise(char32_t codePoint, GlyphBitmap& out) override {
        out = GlyphBitmap{};
        if (faces_.empty()) return false;
        for (const Face& face : faces_) {
            WORD index = 0;
            if (glyphIndex(face, codePoint, index)) return render(face, index, out);
        }
        return render(faces_.front(), 0, out);   // the first face's missing-glyph box
    }

private:
    struct Face {
        std::wstring name;
        HFONT font;
    };

    bool glyphIndex(const Face& face, char32_t codePoint, WORD& index) {
        if (codePoint > 0xFFFF) return false;   // Shift-JIS text never leaves the first plane
        SelectObject(dc_, face.font);
        const wchar_t character = static_cast<wchar_t>(codePoint);
        if (GetGlyphIndicesW(dc_, &character, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
            return false;
        return index != 0xFFFF;
    }

    bool render(const Face& face, WORD index, GlyphBitmap& out) {
        SelectObject(dc_, face.font);
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS metrics{};
        const UINT format = GGO_GRAY8_BITMAP | GGO_GLYPH_INDEX;
        const DWORD size = GetGlyphOutlineW(dc_, index, format, &metrics, 0, nullptr, &identity);
        if (size == GDI_ERROR) return false;
        out.advance = static_cast<std::int32_t>(metrics.gmCellIncX) * 64;
        out.left = metrics.gmptGlyphOrigin.x;
        out.top = metrics.gmptGlyphOrigin.y;
        if (size == 0) return true;   // a space: an advance and no ink

        buffer_.resize(size);
        if (GetGlyphOutlineW(dc_, index, format, &metrics, size, buffer_.data(), &identity) ==
            GDI_ERROR)
            return false;
        const int width = static_cast<int>(metrics.gmBlackBoxX);
        const int height = static_cast<int>(metrics.gmBlackBoxY);
        const std::size_t pitch = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
        if (width <= 0 || height <= 0 || pitch * static_cast<std::size_t>(height) > size) return true;
        out.width = width;
        out.height = height;
        out.coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = buffer_.data() + pitch * static_cast<std::size_t>(y);
            std::uint8_t* target = out.coverage.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                const int level = std::min<int>(row[x], kGrayLevels);
                target[x] = static_cast<std::uint8_t>((level * 255 + kGrayLevels / 2) / kGrayLevels);
            }
        }
        return true;
    }

    HDC dc_;
    FontSettings settings_;
    std::vector<Face> faces_;
    int ascender_ = 0;
    int lineHeight_ = 1;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

std::unique_ptr<GlyphSource> openGlyphSource(const char* family, const FontSettings& settings) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return nullptr;
    auto source = std::make_unique<GdiGlyphSource>(dc, settings);

    const std::wstring requested = wideName(family);
    if (!requested.empty() && !facesOf(dc, requested, DEFAULT_CHARSET).empty())
        source->addFace(requested, DEFAULT_CHARSET);
    for (const wchar_t* name : kJapaneseFaces)
        if (!facesOf(dc, name, SHIFTJIS_CHARSET).empty()) source->addFace(name, SHIFTJIS_CHARSET);
    for (const std::wstring& name : facesOf(dc, L"", SHIFTJIS_CHARSET))
        source->addFace(name, SHIFTJIS_CHARSET);
    // A system without the face and without Japanese fonts: whatever GDI
    // substitutes for the name still draws the Latin text.
    if (source->empty()) source->addFace(requested, DEFAULT_CHARSET);
    if (source->empty()) return nullptr;
    return source;
}

void releaseGlyphSources() {}

}  // namespace fonttext
