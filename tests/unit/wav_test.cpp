/*
 * Builds small WAV files in memory and checks what the decoder makes of them, both accepted
 * layouts and refused ones. A WavShape says how a file departs from a plain 16-bit mono one, and
 * makeWav turns it and a body of sample bytes into a complete file. The same bytes then go through
 * decodeWav and, by way of a temporary file, through loadWavFile, and both must give the same
 * answer. Accepted sounds come out as 16-bit samples whatever the stored width.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/assets/formats/wav.h"

namespace {

// Writes the low byte first, as RIFF requires, whatever the byte order of the host. Bits above the
// sixteenth are dropped.
void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void tag(std::vector<std::uint8_t>& out, const char* fourcc) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(fourcc[i]));
}

// The defaults describe a valid 16-bit mono PCM file, so a test case sets only the fields in which
// it differs.
struct WavShape {
    unsigned format = 1;     // PCM
    unsigned channels = 1;
    std::uint32_t rate = 44100;
    unsigned bits = 16;
    // Signed so that a negative value can mean "compute it"; 0 and above are written as given,
    // right or wrong.
    int blockAlign = -1;     // -1: the right one
    bool extensible = false;
    bool oddChunkFirst = false;   // an odd-sized chunk (with its pad byte) before fmt
    bool withData = true;
    long cutDataBy = 0;      // bytes missing from the end of the data chunk
};

// A WAV file holding `body` as the data chunk.
std::vector<std::uint8_t> makeWav(const WavShape& w, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> f;
    tag(f, "RIFF");
    put32(f, 0);   // patched below
    tag(f, "WAVE");
    if (w.oddChunkFirst) {
        tag(f, "LIST");
        // The size leaves out the pad byte, though four bytes follow. The payload starts at offset
        // 20, so "fmt " stands at 24; a reader that skips just the stated 3 bytes lands on the pad
        // at 23 and misses it.
        put32(f, 3);
        f.insert(f.end(), {'a', 'b', 'c', 0});
    }
    tag(f, "fmt ");
    // The extensible form adds a 2-byte extension size and a 22-byte extension to the basic 16:
    // valid bits (2), channel mask (4) and sub-format GUID (16).
    put32(f, w.extensible ? 40 : 16);
    put16(f, w.extensible ? 0xFFFE : w.format);
    put16(f, w.channels);
    put32(f, w.rate);
    // Bytes per frame over all channels: 8-bit stereo gives 2 * 8 / 8 = 2.
    const unsigned align = w.blockAlign >= 0 ? static_cast<unsigned>(w.blockAlign) : w.channels * w.bits / 8;
    put32(f, w.rate * align);
    put16(f, align);
    put16(f, w.bits);
    if (w.extensible) {
        put16(f, 22);
        put16(f, w.bits);
        put32(f, 0);
        put16(f, w.format);   // sub-format GUID: format code, then the fixed tail
        const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                       0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        f.insert(f.end(), tail, tail + 14);
    }
    if (w.withData) {
        tag(f, "data");
        // The full body size is declared even when cutDataBy then leaves bytes out; that mismatch
        // is what the cut-short case tests. cutDataBy must not exceed the body size.
        put32(f, static_cast<std::uint32_t>(body.size()));
        f.insert(f.end(), body.begin(), body.end() - w.cutDataBy);
    }
    // The RIFF size counts what follows the first eight bytes and is known only now. It reflects
    // the bytes really present, even when the data chunk claims more.
    const auto riffSize = static_cast<std::uint32_t>(f.size() - 8);
    std::memcpy(&f[4], &riffSize, 4);
    return f;
}

// The file loader's result for the same bytes, through a temporary file.
bool loadThroughFile(const std::vector<std::uint8_t>& file, audio::Pcm& pcm) {
    // Named after the test: ctest runs the tests of this file side by side.
    const std::string path = ::testing::TempDir() + "wav_test_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // An empty vector may have a null data pointer, so nothing is written for it and the loader
    // meets a file of zero bytes.
    const bool written = file.empty() || std::fwrite(file.data(), 1, file.size(), f) == file.size();
    std::fclose(f);
    const bool loaded = written && loadWavFile(path.c_str(), pcm);
    std::remove(path.c_str());
    return loaded;
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

}  // namespace

TEST(Wav, DecodesEverySampleLayoutToSixteenBits) {
    const float half = 0.5f, minusOne = -1.0f;
    std::vector<std::uint8_t> floats(8);
    std::memcpy(floats.data(), &half, 4);
    std::memcpy(floats.data() + 4, &minusOne, 4);
    struct Case {
        const char* name;
        WavShape shape;
        std::vector<std::uint8_t> body;
        int channels;
        std::vector<std::int16_t> samples;
    };
    WavShape pcm16, pcm8, pcm24, pcm32, flt, ext, padded, cut;
    pcm8.bits = 8;
    pcm8.channels = 2;
    pcm24.bits = 24;
    pcm32.bits = 32;
    flt.format = 3;
    flt.bits = 32;
    ext.extensible = true;
    padded.oddChunkFirst = true;
    cut.cutDataBy = 3;   // the last sample half there: dropped
    // The expected values fix the conversion rules. 8-bit samples are unsigned around 0x80, so
    // 0xFF becomes (255 - 128) * 256. Wider integers keep their top two bytes: AA 34 12 gives
    // 0x1234. Floats scale by 32767, so 0.5 gives 16383.5, rounded to 16384, and -1.0 gives
    // -32767, not -32768.
    const Case cases[] = {
        {"16-bit mono", pcm16, bytes({0x34, 0x12, 0x00, 0x80}), 1, {0x1234, -32768}},
        {"8-bit stereo", pcm8, bytes({0x80, 0xFF, 0x00, 0x81}), 2, {0, 127 * 256, -128 * 256, 256}},
        {"24-bit", pcm24, bytes({0xAA, 0x34, 0x12, 0xFF, 0xFF, 0xFF}), 1, {0x1234, -1}},
        {"32-bit", pcm32, bytes({0xAA, 0xBB, 0x34, 0x12}), 1, {0x1234}},
        {"float", flt, floats, 1, {16384, -32767}},
        {"extensible PCM", ext, bytes({0x01, 0x00}), 1, {1}},
        {"odd chunk before fmt", padded, bytes({0x02, 0x00}), 1, {2}},
        {"data cut short", cut, bytes({0x01, 0x00, 0x02, 0x00, 0x03, 0x00}), 1, {1}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = makeWav(c.shape, c.body);
        audio::Pcm pcm;
        ASSERT_TRUE(decodeWav(file.data(), file.size(), pcm)) << c.name;
        EXPECT_EQ(pcm.sampleRate, 44100) << c.name;
        EXPECT_EQ(pcm.channels, c.channels) << c.name;
        EXPECT_EQ(pcm.samples, c.samples) << c.name;
        // Loaded from a file, sixteen-bit data in place: the same sound.
        audio::Pcm loaded;
        ASSERT_TRUE(loadThroughFile(file, loaded)) << c.name;
        EXPECT_EQ(loaded.sampleRate, 44100) << c.name;
        EXPECT_EQ(loaded.channels, c.channels) << c.name;
        EXPECT_EQ(loaded.samples, c.samples) << c.name;
    }
}

TEST(Wav, RefusesWhatItCannotPlay) {
    const std::vector<std::uint8_t> two = bytes({1, 0, 2, 0});
    struct Case {
        const char* name;
        WavShape shape;
    };
    WavShape adpcm, noChannels, nineChannels, badAlign, bits12, noData, slowRate, float64;
    adpcm.format = 2;
    noChannels.channels = 0;
    nineChannels.channels = 9;
    // 16-bit mono needs 2 bytes per frame, so 3 contradicts the other fields.
    badAlign.blockAlign = 3;
    bits12.bits = 12;
    noData.withData = false;
    slowRate.rate = 10;
    float64.format = 3;
    float64.bits = 64;
    const Case cases[] = {{"ADPCM", adpcm},         {"no channels", noChannels},
                          {"nine channels", nineChannels}, {"wrong block align", badAlign},
                          {"12 bits", bits12},      {"no data chunk", noData},
                          {"10 Hz", slowRate},      {"64-bit float", float64}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = makeWav(c.shape, two);
        audio::Pcm pcm;
        EXPECT_FALSE(decodeWav(file.data(), file.size(), pcm)) << c.name;
        EXPECT_FALSE(loadThroughFile(file, pcm)) << c.name;
    }

    audio::Pcm pcm;
    const std::string text = "this is not a wave file at all";
    EXPECT_FALSE(decodeWav(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), pcm));
    EXPECT_FALSE(decodeWav(nullptr, 0, pcm));
    EXPECT_FALSE(loadWavFile((::testing::TempDir() + "no such sound.wav").c_str(), pcm));
    EXPECT_FALSE(loadThroughFile({}, pcm));
    // Every header cut short is refused, never read past.
    const std::vector<std::uint8_t> whole = makeWav(WavShape{}, two);
    // 44 bytes are the complete headers: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's header. Each shorter length therefore ends inside or between headers.
    for (std::size_t n = 0; n < 44; ++n)
        EXPECT_FALSE(decodeWav(whole.data(), n, pcm)) << n << " bytes";
    // Empty sound data plays nothing: refused as well.
    const std::vector<std::uint8_t> empty = makeWav(WavShape{}, {});
    EXPECT_FALSE(decodeWav(empty.data(), empty.size(), pcm));
}
