// Sound through XAudio2: each play takes the next of the sound's voices, a
// sound played once ends, a looped one goes on, and without an output device
// everything still succeeds in silence. KESTRAVON_EXPECT_AUDIO_DEVICE=1 says
// the machine has a device (under Wine: an ALSA null device), so the voices
// must be real.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xaudio2.h>

#include "platform/audio/audio_output.h"
#include "platform/audio/sound_bank.h"
#include "win32_fixture.h"

namespace {

bool deviceExpected() {
    const char* expect = std::getenv("KESTRAVON_EXPECT_AUDIO_DEVICE");
    return expect != nullptr && std::strcmp(expect, "1") == 0;
}

// A mono 16-bit WAV of `seconds` of a quiet tone.
std::string writeTone(const char* name, double seconds) {
    const std::string path = ::testing::TempDir() + name;
    const int rate = 44100;
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    std::vector<std::uint8_t> bytes;
    auto put = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    put(36 + frames * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);          // PCM
    put(1, 2);          // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) put(static_cast<std::uint16_t>((i / 50) % 2 ? 2000 : -2000), 2);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

std::vector<int> voicesOf(int sound) {
    std::vector<int> voices;
    EXPECT_TRUE(audio::soundVoices(sound, voices));
    return voices;
}

using SoundTest = Win32KitTest;

TEST_F(SoundTest, EachPlayTakesTheNextVoiceInTurn) {
    const int sound = kit::loadSound(writeTone("turns.wav", 2.0).c_str(), 3, -1);
    ASSERT_GE(sound, 0);
    const std::vector<int> voices = voicesOf(sound);
    ASSERT_EQ(voices.size(), 3u);
    if (!deviceExpected() && voices[0] < 0) {
        // Silent: plays and volume still succeed.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
        EXPECT_EQ(kit::setSoundVolume(sound, 200), 0);
        GTEST_SKIP() << "no audio output device: the kit runs silent, as it should";
    }
    for (int v : voices) ASSERT_GE(v, 0);
    EXPECT_NE(voices[0], voices[1]);
    EXPECT_NE(voices[1], voices[2]);
    for (int v : voices) EXPECT_FALSE(audio::voicePlaying(v));
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
    EXPECT_TRUE(audio::voicePlaying(voices[0]));
    EXPECT_FALSE(audio::voicePlaying(voices[1]));
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
    for (int v : voices) EXPECT_TRUE(audio::voicePlaying(v));
    // The fourth play restarts the first voice.
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
    EXPECT_TRUE(audio::voicePlaying(voices[0]));
}

TEST_F(SoundTest, OnceEndsLoopGoesOn) {
    const int sound = kit::loadSound(writeTone("short.wav", 0.1).c_str(), 2, -1);
    ASSERT_GE(sound, 0);
    const std::vector<int> voices = voicesOf(sound);
    if (!deviceExpected() && voices[0] < 0) GTEST_SKIP() << "no audio output device";
    ASSERT_GE(voices[0], 0);
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
    ASSERT_EQ(kit::playSound(sound, kit::kPlayLoop, 1), 0);
    EXPECT_TRUE(audio::voicePlaying(voices[0]));
    EXPECT_TRUE(audio::voicePlaying(voices[1]));
    // Five times the sound's length, and then some for a busy machine.
    bool onceEnded = false;
    for (int i = 0; i < 100 && !onceEnded; ++i) {
        Sleep(50);
        onceEnded = !audio::voicePlaying(voices[0]);
    }
    EXPECT_TRUE(onceEnded);
    EXPECT_TRUE(audio::voicePlaying(voices[1]));
    // A looped play restarted as a single one ends too.
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);   // voice 0 again
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);   // voice 1, was looping
    bool loopEnded = false;
    for (int i = 0; i < 100 && !loopEnded; ++i) {
        Sleep(50);
        loopEnded = !audio::voicePlaying(voices[1]);
    }
    EXPECT_TRUE(loopEnded);
}

TEST_F(SoundTest, WithoutFromStartAPlayingVoiceCarriesOn) {
    const int sound = kit::loadSound(writeTone("carry.wav", 0.3).c_str(), 1, -1);
    ASSERT_GE(sound, 0);
    const std::vector<int> voices = voicesOf(sound);
    if (!deviceExpected() && voices[0] < 0) GTEST_SKIP() << "no audio output device";
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 1), 0);
    Sleep(150);
    // Not from the start: the play already sounding ends at its own time.
    ASSERT_EQ(kit::playSound(sound, kit::kPlayOnce, 0), 0);
    bool ended = false;
    for (int i = 0; i < 20 && !ended; ++i) {
        Sleep(25);
        ended = !audio::voicePlaying(voices[0]);
    }
    EXPECT_TRUE(ended) << "the play was restarted";
}

// The device goes away during play (a headset unplugged): XAudio2 reports a
// critical error, and its engine is of no more use. At the next sound call a
// new engine is made on the device there is (under Wine the same one: a
// device cannot be taken away and given back here); the sounds keep their
// voices, the looped one (the music) plays again, a single play that was
// sounding has ended, and new plays and volumes work.
TEST_F(SoundTest, AfterACriticalErrorANewEngineBringsTheSoundBack) {
    const int music = kit::loadSound(writeTone("music.wav", 0.5).c_str(), 1, -1);
    const int beep = kit::loadSound(writeTone("beep.wav", 2.0).c_str(), 1, -1);
    ASSERT_GE(music, 0);
    ASSERT_GE(beep, 0);
    const int musicVoice = voicesOf(music)[0];
    const int beepVoice = voicesOf(beep)[0];
    if (!deviceExpected() && musicVoice < 0) GTEST_SKIP() << "no audio output device";
    ASSERT_GE(musicVoice, 0);
    ASSERT_GE(beepVoice, 0);
    ASSERT_EQ(kit::playSound(music, kit::kPlayLoop, 1), 0);
    ASSERT_EQ(kit::playSound(beep, kit::kPlayOnce, 1), 0);
    ASSERT_TRUE(audio::voicePlaying(musicVoice));
    ASSERT_TRUE(audio::voicePlaying(beepVoice));

    winkit::audioEngineCallback()->OnCriticalError(XAUDIO2_E_DEVICE_INVALIDATED);
    EXPECT_TRUE(audio::voicePlaying(musicVoice)) << "the music did not come back";
    EXPECT_FALSE(audio::voicePlaying(beepVoice)) << "the old engine is still playing";
    EXPECT_EQ(kit::setSoundVolume(beep, 128), 0);
    ASSERT_EQ(kit::playSound(beep, kit::kPlayOnce, 1), 0);
    EXPECT_TRUE(audio::voicePlaying(beepVoice));
    // Later critical errors are handled the same way.
    winkit::audioEngineCallback()->OnCriticalError(XAUDIO2_E_DEVICE_INVALIDATED);
    EXPECT_TRUE(audio::voicePlaying(musicVoice));
}

}  // namespace
