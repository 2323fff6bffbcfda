/*
 * Walks the chunks of a RIFF image in memory, takes the sample layout from "fmt " and the bytes
 * from "data", checks them and produces interleaved 16-bit samples. Both entry points share one
 * decoder: from a byte buffer it converts into a new vector, while the file loader lends it the
 * vector the file was read into, so 16-bit samples can be shifted down and handed over. Until the
 * checks have passed, `out` is only cleared, so a refused sound comes back empty.
 */
#include "platform/assets/formats/wav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/assets/formats/file_read.h"

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 8;

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The caller has already checked the format and width, and p has bits / 8 readable bytes. Wider
// integers keep their top 16 bits; the lower ones are cut off, not rounded.
std::int16_t sampleAt(const std::uint8_t* p, std::uint16_t format, int bits) {
    if (format == kFormatFloat) {
        float f;
        std::memcpy(&f, p, sizeof f);
        // A NaN would pass through the clamp, and rounding it has no defined result, so it becomes
        // silence.
        if (!(f == f)) return 0;   // NaN
        const float clamped = std::clamp(f, -1.0f, 1.0f);
        // Symmetric scale: 1.0 gives 32767 and -1.0 gives -32767, so float input never reaches
        // -32768.
        return static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
    }
    switch (bits) {
        // Eight-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        case 8: return static_cast<std::int16_t>((static_cast<int>(p[0]) - 128) * 256);
        case 16: return static_cast<std::int16_t>(le16(p));
        case 24: return static_cast<std::int16_t>(le16(p + 1));
        default: return static_cast<std::int16_t>(le16(p + 2));   // 32: the top 16 bits
    }
}

// Decodes into `out`; `words`, when given, holds the very bytes of `data`,
// and sixteen-bit samples are moved to its front and handed over.
bool decode(const std::uint8_t* data, std::size_t size, audio::Pcm& out, std::vector<std::int16_t>* words) {
    out = audio::Pcm{};
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;

    std::uint16_t format = 0;
    int channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::size_t blockAlign = 0;
    bool haveFormat = false;
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;

    std::size_t at = 12;
    while (at + 8 <= size) {
        const std::uint8_t* chunk = data + at;
        const std::size_t length = le32(chunk + 4);
        // The loop condition guarantees a whole chunk header, so this subtraction cannot wrap
        // below zero.
        const std::size_t available = size - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || length > available) return false;
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            blockAlign = le16(chunk + 20);
            bits = le16(chunk + 22);
            if (format == kFormatExtensible) {
                // The sub-format sits 24 bytes into the chunk body, past the 16 bytes checked
                // above.
                if (length < 40) return false;
                format = le16(chunk + 8 + 24);   // the sub-format GUID's first two bytes
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk cut short by a truncated file still plays what it has.
            samples = chunk + 8;
            sampleBytes = std::min(length, available);
            break;
        }
        if (length > available) break;
        // An odd length of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + length + (length & 1);   // chunks are padded to an even length
    }
    if (!haveFormat || samples == nullptr) return false;

    const bool integer = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = format == kFormatFloat && bits == 32;
    // The block size must match the layout, 4 for 16-bit stereo. This also rules out zero before
    // the division below.
    if (!(integer || floating) || channels < 1 || channels > kMaxChannels || rate < 1000 ||
        rate > 384000 || blockAlign != static_cast<std::size_t>(channels) * (bits / 8))
        return false;

    // A partial last frame is dropped: 10 bytes of 16-bit stereo give 2 frames, 4 samples.
    const std::size_t frames = sampleBytes / blockAlign;
    if (frames == 0) return false;
    out.sampleRate = static_cast<int>(rate);
    out.channels = channels;
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    if (words != nullptr && format == kFormatPcm && bits == 16 && std::endian::native == std::endian::little) {
        // Source and target overlap, hence memmove. It must run before the resize, which could
        // otherwise cut off samples that still lie behind the header.
        std::memmove(words->data(), samples, count * sizeof(std::int16_t));
        words->resize(count);
        out.samples = std::move(*words);
        return true;
    }
    out.samples.resize(count);
    const std::size_t step = static_cast<std::size_t>(bits / 8);
    for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = sampleAt(samples + i * step, format, bits);
    return true;
}

}  // namespace

bool decodeWav(const std::uint8_t* data, std::size_t size, audio::Pcm& out) {
    return decode(data, size, out, nullptr);
}

bool loadWavFile(const char* path, audio::Pcm& out) {
    out = audio::Pcm{};
    std::vector<std::int16_t> words;
    std::size_t got = 0;
    try {
        // A file cut short meanwhile decodes as far as it was read.
        return readWholeFile(path, words, got) &&
               decode(reinterpret_cast<const std::uint8_t*>(words.data()), got, out, &words);
    } catch (const std::bad_alloc&) {
        out = audio::Pcm{};   // no memory for the samples: a failed load
        return false;
    }
}
