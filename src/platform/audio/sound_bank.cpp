// The kit's sound operations over a backend's audio output. Every sound is
// decoded into memory when it is loaded and owns as many voices as it has
// playback buffers; each play request restarts the next of them in turn, so
// a sound can overlap itself that many times.
#include "platform/audio/sound_bank.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/assets/asset_folder.h"
#include "platform/assets/asset_prefetch.h"
#include "platform/assets/formats/wav.h"
#include "platform/audio/audio_output.h"
#include "platform/kit.h"

namespace {

// Sound handles live in their own range, apart from fonts (0x10000),
// models (0x20000) and images (0x40000).
constexpr int kSoundHandleBase = 0x30000;
constexpr int kSoundHandleSpan = 0x10000;
constexpr int kMaxBuffers = 32;

struct Sound {
    std::unique_ptr<audio::Pcm> pcm;   // fixed address for the output's voices
    std::vector<int> voices;           // one per buffer; -1 where the output has none
    int nextBuffer = 0;
    float gain = 1.0f;
};

struct Bank {
    bool open = false;
    bool audible = false;
    std::vector<Sound> sounds;
};

Bank& bank() {
    static Bank b;
    return b;
}

Sound* soundFor(int handle) {
    Bank& b = bank();
    if (!b.open || handle < kSoundHandleBase || handle >= kSoundHandleBase + kSoundHandleSpan)
        return nullptr;
    const auto index = static_cast<std::size_t>(handle - kSoundHandleBase);
    return index < b.sounds.size() ? &b.sounds[index] : nullptr;
}

}  // namespace

namespace audio {

void bankOpen() {
    Bank& b = bank();
    if (b.open) return;
    b.sounds.clear();
    // Without a device the game runs the same, only silent.
    b.audible = outputOpen();
    b.open = true;
}

void bankClose() {
    Bank& b = bank();
    if (!b.open) return;
    if (b.audible) outputClose();
    b.sounds.clear();
    b.sounds.shrink_to_fit();
    b.open = false;
    b.audible = false;
}

bool soundVoices(int sound, std::vector<int>& voices) {
    const Sound* s = soundFor(sound);
    if (s == nullptr) return false;
    voices = s->voices;
    return true;
}

}  // namespace audio

namespace kit {

// The handle argument asks for a new handle (-1); the game never asks for
// anything else, so every load gets a fresh one.
int loadSound(const char* path, int bufferCount, int /*handle*/) {
    Bank& b = bank();
    if (!b.open || path == nullptr) return -1;
    if (b.sounds.size() >= static_cast<std::size_t>(kSoundHandleSpan)) return -1;
    Sound sound;
    sound.pcm = std::make_unique<audio::Pcm>();
    if (!prefetch::takeSound(path, *sound.pcm) && !loadWavFile(assetPath(path).c_str(), *sound.pcm)) return -1;
    const int buffers = std::clamp(bufferCount, 1, kMaxBuffers);
    for (int i = 0; i < buffers; ++i) {
        const int voice = b.audible ? audio::createVoice(*sound.pcm) : -1;
        sound.voices.push_back(voice);
        if (voice >= 0) audio::setVoiceGain(voice, sound.gain);
    }
    b.sounds.push_back(std::move(sound));
    return kSoundHandleBase + static_cast<int>(b.sounds.size() - 1);
}

int playSound(int sound, int playType, int fromStart) {
    Sound* s = soundFor(sound);
    if (s == nullptr) return -1;
    if (playType != kPlayOnce && playType != kPlayLoop) return -1;

    const int voice = s->voices[static_cast<std::size_t>(s->nextBuffer)];
    s->nextBuffer = (s->nextBuffer + 1) % static_cast<int>(s->voices.size());
    if (voice < 0) return 0;   // silent

    // Without the from-start flag a buffer that is still sounding carries on.
    if (!fromStart && audio::voicePlaying(voice)) return 0;
    audio::setVoiceGain(voice, s->gain);
    return audio::startVoice(voice, playType == kPlayLoop) ? 0 : -1;
}

int setSoundVolume(int sound, int volume) {
    Sound* s = soundFor(sound);
    if (s == nullptr) return -1;
    s->gain = static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f;
    for (int voice : s->voices)
        if (voice >= 0) audio::setVoiceGain(voice, s->gain);
    return 0;
}

}  // namespace kit
