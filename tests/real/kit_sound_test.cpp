// Sound through the real mixer. Machines without an audio device (CI, a
// virtual X server) run on SDL's dummy driver, which still mixes in real time,
// so playing, looping and channel use are observable either way.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/sound_bank.h"
#include "platform/backends/linux/sound_internal.h"
#include "platform/kit.h"

namespace {

// These tests drive the kit's sound calls and check the outcome through SDL_mixer's own channel
// state, so they see what really plays and not just return codes. Each fixture test gets a
// temporary folder with two generated tones and a freshly started kit, loads sounds from those
// files, and maps handles to mixer channels to inspect them. The last test instead starts the kit
// three times with output going to a file, and measures how loud the recording is.
constexpr const char* kWindowText = "KESTRAVON sound test";

// Low byte first, as WAV files store numbers: 0x1234 becomes 34 12. Bits above the lowest 16 are
// dropped.
void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// Low half first, so the four bytes are little-endian as well: 44100 (0xAC44) becomes 44 AC 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A 16-bit mono 44.1 kHz tone of the given length.
std::string writeTone(const std::string& path, double seconds) {
    const int rate = 44100;
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::uint8_t> wav;
    const char* riff = "RIFF";
    wav.insert(wav.end(), riff, riff + 4);
    // The RIFF size counts everything after this field: 4 bytes of WAVE, 24 of format chunk, 8 of
    // data header, then two bytes a sample. The 0.05 s tone has 2205 samples, so 36 + 4410 = 4446.
    put32(wav, 36 + frames * 2);
    const char* format = "WAVEfmt ";
    wav.insert(wav.end(), format, format + 8);
    // Length of the format chunk's body; the six fields up to the bits must add up to exactly 16
    // bytes.
    put32(wav, 16);
    put16(wav, 1);         // PCM
    put16(wav, 1);         // mono
    put32(wav, rate);
    put32(wav, rate * 2);  // bytes a second
    put16(wav, 2);         // block align
    put16(wav, 16);        // bits
    const char* data = "data";
    wav.insert(wav.end(), data, data + 4);
    put32(wav, frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double s = std::sin(2.0 * M_PI * 440.0 * i / rate) * 8000.0;
        // Going through int16_t first keeps the two's complement pattern of negative samples: -1
        // is stored as FF FF.
        put16(wav, static_cast<unsigned>(static_cast<std::int16_t>(s)) & 0xFFFF);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    // An empty path tells the caller that the file could not be created.
    if (f == nullptr) return "";
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    return path;
}

class KitSound : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestravon_sound_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        shortTone_ = writeTone(dir_ + "/short.wav", 0.05);
        longTone_ = writeTone(dir_ + "/long.wav", 2.0);
        ASSERT_FALSE(shortTone_.empty());
        kit::setGraphicsMode(1200, 600, 32, 60);
        kit::setWindowText(kWindowText);
        ASSERT_EQ(kit::initKit(), 0) << "needs an X server in DISPLAY";
        ASSERT_NE(linuxkit::soundDriver(), nullptr) << "sound did not start, not even silently";
    }
    void TearDown() override {
        kit::shutdownKit();
        std::remove(shortTone_.c_str());
        std::remove(longTone_.c_str());
        std::remove((dir_ + "/garbage.wav").c_str());
        rmdir(dir_.c_str());
    }

    // The SDL output's voices are the mixer channels of the same numbers.
    static std::vector<int> channelsOf(int sound) {
        std::vector<int> channels;
        audio::soundVoices(sound, channels);
        return channels;
    }

    std::string dir_, shortTone_, longTone_;
};

TEST_F(KitSound, LoadsIntoItsOwnHandleRangeAndChannels) {
    std::printf("audio driver: %s\n", linuxkit::soundDriver());
    const int a = kit::loadSound(longTone_.c_str(), 3, -1);
    const int b = kit::loadSound(shortTone_.c_str(), 3, -1);
    ASSERT_GE(a, 0x30000);
    ASSERT_LT(a, 0x40000);
    ASSERT_GE(b, 0x30000);
    ASSERT_LT(b, 0x40000);
    EXPECT_NE(a, b);

    const std::vector<int> ca = channelsOf(a), cb = channelsOf(b);
    ASSERT_EQ(ca.size(), 3u);
    ASSERT_EQ(cb.size(), 3u);
    for (int c : ca)
        for (int d : cb) EXPECT_NE(c, d) << "two sounds share a channel";
    EXPECT_GE(Mix_AllocateChannels(-1), 6);
}

TEST_F(KitSound, FailedLoadsAndInvalidHandlesAreHarmless) {
    EXPECT_EQ(kit::loadSound((dir_ + "/missing.wav").c_str(), 3, -1), -1);
    FILE* f = std::fopen((dir_ + "/garbage.wav").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a wave file at all", f);
    std::fclose(f);
    EXPECT_EQ(kit::loadSound((dir_ + "/garbage.wav").c_str(), 3, -1), -1);
    EXPECT_EQ(kit::loadSound(nullptr, 3, -1), -1);

    const int good = kit::loadSound(shortTone_.c_str(), 3, -1);
    ASSERT_NE(good, -1);
    // Font, model and image handles, neighbours and failed loads are no sounds.
    for (int bad : {-1, 0, 0x10000, 0x20000, 0x40000, good + 1, good + 0x10000, good - 0x10000}) {
        // The list covers the handle just past the only loaded sound, and that sound's number
        // shifted one whole range up and down, so a check of the low bits alone would not pass.
        EXPECT_EQ(kit::playSound(bad, kit::kPlayOnce, 1), -1) << std::hex << bad;
        EXPECT_EQ(kit::setSoundVolume(bad, 200), -1) << std::hex << bad;
    }
    // With -1 the mixer counts all playing channels: none of the refused plays may have started a
    // voice.
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(KitSound, EachPlayTakesTheNextBufferInTurn) {
    const int sound = kit::loadSound(longTone_.c_str(), 3, -1);
    const std::vector<int> channels = channelsOf(sound);
    ASSERT_EQ(channels.size(), 3u);

    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
        // Buffers fill in channel order without stopping earlier ones: after the second play,
        // channels 0 and 1 of the list sound and 2 is idle.
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(Mix_Playing(channels[j]) != 0, j <= i) << "after play " << i + 1;
    }
    // The fourth request restarts the first buffer: still three voices.
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
    EXPECT_EQ(Mix_Playing(-1), 3);
}

TEST_F(KitSound, OnceEndsLoopCarriesOn) {
    const int once = kit::loadSound(shortTone_.c_str(), 3, -1);
    const int loop = kit::loadSound(shortTone_.c_str(), 3, -1);
    ASSERT_EQ(kit::playSound(once, kit::kPlayOnce, 1), 0);
    ASSERT_EQ(kit::playSound(loop, kit::kPlayLoop, 1), 0);
    // The first play of a fresh sound takes its first buffer, so index 0 is the channel to watch.
    const int onceChannel = channelsOf(once)[0];
    const int loopChannel = channelsOf(loop)[0];
    EXPECT_TRUE(Mix_Playing(onceChannel));
    // 50 ms of sound; the mixer plays it out in real time, even into nothing.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The three-second deadline turns a channel that never stops into a failed check instead of a
    // hang.
    while (Mix_Playing(onceChannel) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Mix_Playing(onceChannel)) << "a sound played once never ended";
    // Four lengths of the 50 ms tone, so the loop must have wrapped around to be still playing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(Mix_Playing(loopChannel)) << "a looped sound stopped";
    EXPECT_EQ(kit::playSound(loop, 2, 1), -1) << "unknown play type";
}

// Atomic because the mixer may call the callback from its audio thread while the test reads the
// count.
std::atomic<int> finishedCount{0};
void countFinished(int) { ++finishedCount; }

TEST_F(KitSound, WithoutFromStartARunningBufferCarriesOn) {
    // A single buffer makes every play land on the same channel, so the last argument alone
    // decides between restarting and carrying on.
    const int sound = kit::loadSound(longTone_.c_str(), 1, -1);
    const std::vector<int> channels = channelsOf(sound);
    ASSERT_EQ(channels.size(), 1u);
    // The mixer reports every stop of a channel, a restart included.
    Mix_ChannelFinished(countFinished);
    finishedCount = 0;
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 0), 0);
    EXPECT_TRUE(Mix_Playing(channels[0]));
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 0), 0);
    EXPECT_TRUE(Mix_Playing(channels[0]));
    EXPECT_EQ(finishedCount, 0) << "carrying on must not restart the buffer";
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
    EXPECT_TRUE(Mix_Playing(channels[0]));
    EXPECT_EQ(finishedCount, 1) << "from the start restarts the buffer";
    // Unhooked before TearDown, so stopping channels at shutdown does not call back into the test.
    Mix_ChannelFinished(nullptr);
}

TEST_F(KitSound, VolumeMapsOntoTheSoundsChannelsOnly) {
    const int music = kit::loadSound(longTone_.c_str(), 3, -1);
    const int other = kit::loadSound(shortTone_.c_str(), 3, -1);
    struct Case {
        int volume, mixer;
    };
    // Volumes 0 to 255 scale to the mixer's 0 to 128, rounded to nearest: 200 * 128 / 255 = 100.4
    // gives 100, and 1 gives 0.5, which must become 1 and not silence. Values outside the range
    // are clamped.
    const Case cases[] = {{255, 128}, {200, 100}, {128, 64}, {1, 1}, {0, 0}, {300, 128}, {-5, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(kit::setSoundVolume(music, c.volume), 0);
        for (int ch : channelsOf(music)) EXPECT_EQ(Mix_Volume(ch, -1), c.mixer) << c.volume;
        for (int ch : channelsOf(other)) EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME) << c.volume;
    }
    // Later plays keep the volume, on whichever buffer they take.
    ASSERT_EQ(kit::setSoundVolume(music, 200), 0);
    // Four plays over three buffers use each one and come back to the first.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(kit::playSound(music, kit::kPlayLoop, 1), 0);
    for (int ch : channelsOf(music)) EXPECT_EQ(Mix_Volume(ch, -1), 100);
}

TEST_F(KitSound, ShutdownReleasesEverySound) {
    const int sound = kit::loadSound(longTone_.c_str(), 3, -1);
    ASSERT_EQ(kit::playSound(sound, kit::kPlayLoop, 1), 0);
    // TearDown shuts down again later; that call ends the second start made below.
    kit::shutdownKit();
    EXPECT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), -1);
    EXPECT_EQ(kit::setSoundVolume(sound, 100), -1);
    EXPECT_EQ(kit::loadSound(longTone_.c_str(), 3, -1), -1) << "loads need a running kit";

    // A new start hands out handles from the beginning again, with fresh channels.
    ASSERT_EQ(kit::initKit(), 0);
    const int again = kit::loadSound(longTone_.c_str(), 3, -1);
    EXPECT_EQ(again, 0x30000);
    EXPECT_EQ(channelsOf(again), (std::vector<int>{0, 1, 2}));
}

// A sound that arrives after the game started (the browser's music): good
// handles at once, silent meanwhile, the loop asked for meanwhile started
// when it comes, a single play asked for meanwhile dropped.
TEST_F(KitSound, ASoundThatArrivesLaterStartsItsLoopOnly) {
    const std::string musicPath = dir_ + "/late_music.wav", hitPath = dir_ + "/late_hit.wav";
    audio::soundComesLater(musicPath.c_str());
    audio::soundComesLater(hitPath.c_str());
    const int music = kit::loadSound(musicPath.c_str(), 3, -1);
    const int hit = kit::loadSound(hitPath.c_str(), 3, -1);
    ASSERT_GE(music, 0x30000);
    ASSERT_GE(hit, 0x30000);
    EXPECT_EQ(kit::loadSound((dir_ + "/never_announced.wav").c_str(), 3, -1), -1);
    EXPECT_TRUE(audio::soundWaiting(musicPath.c_str()));
    EXPECT_EQ(channelsOf(music), (std::vector<int>{-1, -1, -1}));

    ASSERT_EQ(kit::setSoundVolume(music, 200), 0);
    ASSERT_EQ(kit::playSound(music, kit::kPlayLoop, 1), 0);
    ASSERT_EQ(kit::playSound(hit, kit::kPlayOnce, 1), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);

    ASSERT_FALSE(writeTone(musicPath, 0.05).empty());
    ASSERT_FALSE(writeTone(hitPath, 2.0).empty());
    ASSERT_TRUE(audio::soundArrived(musicPath.c_str()));
    ASSERT_TRUE(audio::soundArrived(hitPath.c_str()));
    EXPECT_FALSE(audio::soundWaiting(musicPath.c_str()));

    const std::vector<int> musicChannels = channelsOf(music), hitChannels = channelsOf(hit);
    ASSERT_EQ(musicChannels.size(), 3u);
    for (int ch : musicChannels) ASSERT_GE(ch, 0);
    // Only the first buffer was asked to loop; a 50 ms sound still sounds
    // after 200 ms only when it loops.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(Mix_Playing(musicChannels[0]));
    EXPECT_FALSE(Mix_Playing(musicChannels[1]));
    EXPECT_EQ(Mix_Volume(musicChannels[0], -1), 100) << "the volume set meanwhile is kept";
    for (int ch : hitChannels) EXPECT_FALSE(Mix_Playing(ch)) << "a late single play sounded";

    // From now on it plays as any other sound, on the next buffer in turn
    // (the dropped play took the first).
    ASSERT_EQ(kit::playSound(hit, kit::kPlayOnce, 1), 0);
    EXPECT_TRUE(Mix_Playing(hitChannels[1]));
    std::remove(musicPath.c_str());
    std::remove(hitPath.c_str());
}

TEST_F(KitSound, ASoundThatNeverArrivesStaysSilentAndHarmless) {
    const std::string lost = dir_ + "/lost.wav", broken = dir_ + "/garbage.wav";
    audio::soundComesLater(lost.c_str());
    audio::soundComesLater(broken.c_str());
    const int a = kit::loadSound(lost.c_str(), 3, -1);
    const int b = kit::loadSound(broken.c_str(), 3, -1);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    ASSERT_EQ(kit::playSound(a, kit::kPlayLoop, 1), 0);
    ASSERT_EQ(kit::playSound(b, kit::kPlayLoop, 1), 0);

    audio::soundLost(lost.c_str());
    // A file that comes but is no sound counts as lost, not as a crash.
    FILE* f = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a wave file at all", f);
    std::fclose(f);
    EXPECT_FALSE(audio::soundArrived(broken.c_str()));
    for (int sound : {a, b}) {
        EXPECT_EQ(kit::playSound(sound, kit::kPlayLoop, 1), 0);
        EXPECT_EQ(kit::setSoundVolume(sound, 100), 0);
        EXPECT_EQ(channelsOf(sound), (std::vector<int>{-1, -1, -1}));
    }
    EXPECT_FALSE(audio::soundWaiting(lost.c_str()));
    EXPECT_FALSE(audio::soundWaiting(broken.c_str()));
    EXPECT_EQ(Mix_Playing(-1), 0);
    // Once lost, the name no longer loads as a sound to come.
    EXPECT_EQ(kit::loadSound(lost.c_str(), 3, -1), -1);
}

}  // namespace

// What the mixer sends to the device, caught with SDL's disk driver: a played
// sound is really mixed in, at the volume asked for.
namespace {

// Returns -1 when the file cannot be opened and 0 for an empty one, so a missing recording is not
// mistaken for silence. It reads at most 1 << 20 samples, taken as 16-bit.
double rmsOfDiskOutput(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return -1.0;
    std::vector<std::int16_t> samples(1 << 20);
    const std::size_t n = std::fread(samples.data(), sizeof(std::int16_t), samples.size(), f);
    std::fclose(f);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

double mixedRms(const std::string& dir, const std::string& tone, int volume) {
    const std::string out = dir + "/mixed.raw";
    std::remove(out.c_str());
    // SDL chooses its audio driver when audio starts, so both variables must be set before
    // initKit.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    kit::setGraphicsMode(1200, 600, 32, 60);
    kit::setWindowText(kWindowText);
    double rms = -1.0;
    if (kit::initKit() == 0) {
        const int sound = kit::loadSound(tone.c_str(), 3, -1);
        kit::setSoundVolume(sound, volume);
        kit::playSound(sound, kit::kPlayLoop, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // Shutting down closes the output file, so the recording is complete before it is read.
        kit::shutdownKit();
        rms = rmsOfDiskOutput(out);
    }
    // The environment belongs to the whole process; left set, it would send the sound of later
    // tests to the file too.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::remove(out.c_str());
    return rms;
}

}  // namespace

TEST(KitSoundMix, PlayedSoundReachesTheDeviceAtItsVolume) {
    char pattern[] = "/tmp/kestravon_mix_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string tone = writeTone(dir + "/tone.wav", 1.0);
    // The tone's own RMS is 8000 / sqrt(2), about 5657, before the mixer's scaling.
    const double full = mixedRms(dir, tone, 255);
    const double quiet = mixedRms(dir, tone, 64);
    const double silent = mixedRms(dir, tone, 0);
    std::remove(tone.c_str());
    rmdir(dir.c_str());
    EXPECT_GT(full, 1000.0);
    EXPECT_GT(quiet, full * 0.1);
    // Volume 64 maps to 32 of 128, a quarter of full. The band from 0.1 to 0.4 leaves room for
    // runs that record different amounts of silence around the sound.
    EXPECT_LT(quiet, full * 0.4);
    // Exact equality holds only if every recorded sample is zero; a kit that failed to start gives
    // -1 and fails here.
    EXPECT_EQ(silent, 0.0);
}
