// The generated sounds: valid 44.1 kHz 16-bit WAV files, audible, below full
// scale, click-free at their ends, and a music loop that wraps cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "assetgen.h"

namespace {

// Filled by readWav: the format fields come from the fmt chunk, the samples from the data chunk.
// Read it only after readWav returned true, since a refused file may leave some fields set.
struct Pcm {
    int channels = 0, rate = 0, bits = 0;
    std::vector<double> samples;  // -1..1
};

// The top byte is cast before its shift because a plain byte promotes to a signed int, and a value
// of 128 or more shifted by 24 would run into the sign bit.
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// A small reader of the RIFF chunks, independent of the writer.
bool readWav(const assetgen::Bytes& b, Pcm& out) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    // The RIFF length counts everything after the first 8 bytes, so a file cut short or with bytes
    // left over is refused here.
    if (le32(b.data() + 4) != b.size() - 8) return false;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = le32(b.data() + at + 4);
        // Checked before the body is touched: a chunk that claims more bytes than remain would
        // send the reads below past the end of the buffer.
        if (at + 8 + size > b.size()) return false;
        const std::uint8_t* body = b.data() + at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            if (le16(body) != 1) return false;  // PCM
            out.channels = le16(body + 2);
            out.rate = static_cast<int>(le32(body + 4));
            out.bits = le16(body + 14);
            // Bytes per second and bytes per frame must agree with the other fields: 44100 Hz, one
            // channel and 16 bits give 88200 and 2.
            if (le32(body + 8) != static_cast<std::uint32_t>(out.rate * out.channels * out.bits / 8)) return false;
            if (le16(body + 12) != out.channels * out.bits / 8) return false;
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // The samples can't be decoded before the format is known, so a data chunk ahead of
            // fmt fails. An odd size would leave half a sample at the end.
            if (!haveFormat || out.bits != 16 || size % 2 != 0) return false;
            for (std::uint32_t i = 0; i < size; i += 2)
                out.samples.push_back(static_cast<std::int16_t>(le16(body + i)) / 32768.0);
            return true;
        }
        // Chunks start at even offsets, and the padding byte isn't counted in the size: a body of
        // 5 bytes moves on by 8 + 5 + 1 = 14. Chunks with other names are stepped over this way.
        at += 8 + size + (size & 1);
    }
    return false;
}

double peak(const std::vector<double>& s) {
    double p = 0.0;
    for (double v : s) p = std::max(p, std::fabs(v));
    return p;
}

// Covers the samples from `from` up to but not including `to`. The range must not be empty, as its
// length is the divisor.
double rms(const std::vector<double>& s, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

struct EffectCase {
    const char* name;
    // A std::function, so that the plain generator functions and the lambdas that bind an index
    // for jumpSound fit the same table.
    std::function<assetgen::Sound()> make;
    double seconds;
};

TEST(AssetgenSounds, EffectsAreValidAudibleAndClickFree) {
    const EffectCase cases[] = {
        {"ready", assetgen::readySound, 0.15},   {"go", assetgen::goSound, 0.5},
        {"start", assetgen::startSound, 0.8},    {"getcoin", assetgen::coinSound, 0.3},
        {"over", assetgen::overSound, 0.8},      {"space1", [] { return assetgen::jumpSound(0); }, 0.2},
        {"space2", [] { return assetgen::jumpSound(1); }, 0.2},
        {"space3", [] { return assetgen::jumpSound(2); }, 0.2},
        {"space4", [] { return assetgen::jumpSound(3); }, 0.2},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pcm pcm;
        ASSERT_TRUE(readWav(assetgen::wavBytes(c.make()), pcm));
        EXPECT_EQ(pcm.rate, 44100);
        EXPECT_EQ(pcm.bits, 16);
        EXPECT_EQ(pcm.channels, 1);
        const double seconds = pcm.samples.size() / 44100.0;
        // The tolerance is a tenth of the nominal length: 0.15 s for "ready" accepts 0.135 to
        // 0.165 s.
        EXPECT_NEAR(seconds, c.seconds, c.seconds * 0.1);
        const double p = peak(pcm.samples);
        EXPECT_LT(p, 0.95);  // headroom, never clipped
        EXPECT_GT(p, 0.4);
        EXPECT_GT(rms(pcm.samples, 0, pcm.samples.size()), 0.05);
        // Starts from silence and dies away: no click at either end.
        EXPECT_LT(std::fabs(pcm.samples.front()), 0.02);
        EXPECT_LT(std::fabs(pcm.samples.back()), 0.02);
    }
}

// Zero crossings per second: a rough measure of how high a sound sits.
double crossingRate(const assetgen::Sound& s) {
    // A pair counts when exactly one of its samples is below zero. Zero itself ranks as positive,
    // so a wave that rests on zero while rising is counted once, not twice. A steady tone of 200
    // Hz gives about 400 a second.
    int n = 0;
    for (std::size_t i = 1; i < s.samples.size(); ++i)
        if ((s.samples[i - 1] < 0) != (s.samples[i] < 0)) ++n;
    return n / (s.samples.size() / 44100.0);
}

TEST(AssetgenSounds, ThrustSoundsRiseInPitch) {
    double previous = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double rate = crossingRate(assetgen::jumpSound(i));
        // Each sound must cross at least 5 percent more often than the one before. The first is
        // compared with 0 and so only needs to cross at all.
        EXPECT_GT(rate, previous * 1.05) << "space" << i + 1;
        previous = rate;
    }
}

class AssetgenMusic : public ::testing::Test {
protected:
    // The loop is generated and decoded once for the whole suite. The tests share the result
    // through pcm_ and only read it, so their order doesn't matter.
    static void SetUpTestSuite() {
        pcm_ = new Pcm;
        ASSERT_TRUE(readWav(assetgen::wavBytes(assetgen::musicLoop()), *pcm_));
    }
    static void TearDownTestSuite() {
        delete pcm_;
        pcm_ = nullptr;
    }
    static Pcm* pcm_;
};
Pcm* AssetgenMusic::pcm_ = nullptr;

TEST_F(AssetgenMusic, LoopIsLongWholeBeatsAndNeverSilent) {
    const std::vector<double>& s = pcm_->samples;
    EXPECT_EQ(pcm_->rate, 44100);
    EXPECT_EQ(pcm_->bits, 16);
    EXPECT_GE(s.size(), 30u * 44100u);
    // 125 beats a minute: a beat is 21168 samples exactly.
    EXPECT_EQ(s.size() % 21168u, 0u);
    const double p = peak(s);
    EXPECT_GT(p, 0.8);  // about -1 dBFS
    EXPECT_LT(p, 0.95);
    // Steps through whole seconds; a shorter remainder at the end isn't measured.
    for (std::size_t from = 0; from + 44100 <= s.size(); from += 44100)
        EXPECT_GT(rms(s, from, from + 44100), 0.03) << "quiet second at " << from / 44100;
}

TEST_F(AssetgenMusic, LoopPointIsContinuous) {
    const std::vector<double>& s = pcm_->samples;
    double mean = 0.0;
    for (double v : s) mean += v;
    mean /= static_cast<double>(s.size());
    EXPECT_LT(std::fabs(mean), 0.002);  // no offset to jump from
    // The step from the last sample back to the first is no bigger than the
    // steps the music makes anyway.
    std::vector<double> steps;
    steps.reserve(s.size());
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
    // Puts the 99th percentile of the step sizes at this index without sorting everything. Using
    // it instead of the largest step keeps a few sharp attacks from loosening the limit for the
    // seam.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    const double typical = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::fabs(s.back() - s.front()), typical);
    // And the neighbourhood of the seam moves smoothly: the slope carries over.
    const double slopeEnd = s[s.size() - 1] - s[s.size() - 2];
    const double slopeStart = s[1] - s[0];
    EXPECT_LT(std::fabs(slopeEnd - slopeStart), typical);
}

}  // namespace
