// The kit's sound operations over a backend's audio output. Every sound is
// decoded into memory when it is loaded and owns as many voices as it has
// playback buffers; each play request restarts the next of them in turn, so
// a sound can overlap itself that many times.
#include "platform/audio/sound_bank.h"

#include <algorithm>
#include <memory>
#include <string>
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
    // Still to come: its file's path, and the buffers asked to loop meanwhile.
    std::string waitsFor;
    std::vector<bool> loopWhenThere;
};

struct Bank {
    bool open = false;
    bool audible = false;
    std::vector<Sound> sounds;
    std::vector<std::string> comingLater;   // announced, not arrived yet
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

bool comesLater(const Bank& b, const char* path) {
    return std::find(b.comingLater.begin(), b.comingLater.end(), path) != b.comingLater.end();
}

void noLongerComing(Bank& b, const char* path) {
    b.comingLater.erase(std::remove(b.comingLater.begin(), b.comingLater.end(), path), b.comingLater.end());
}

void tellLost(const char* path) {
    const std::string line = std::string("kestravon: the sound ") + path +
                             " did not come; the game plays on without it";
    kit::tellPlayer(line.c_str());
}

}  // namespace

namespace audio {

void bankOpen() {
    Bank& b = bank();
    if (b.open) return;
    b.sounds.clear();
    b.comingLater.clear();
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
    b.comingLater.clear();
    b.open = false;
    b.audible = false;
}

bool soundVoices(int sound, std::vector<int>& voices) {
    const Sound* s = soundFor(sound);
    if (s == nullptr) return false;
    voices = s->voices;
    return true;
}

void soundComesLater(const char* path) {
    Bank& b = bank();
    if (!b.open || path == nullptr) return;
    if (!comesLater(b, path)) b.comingLater.emplace_back(path);
}

bool soundWaiting(const char* path) {
    const Bank& b = bank();
    if (!b.open || path == nullptr) return false;
    return std::any_of(b.sounds.begin(), b.sounds.end(), [&](const Sound& s) { return s.waitsFor == path; });
}

bool soundArrived(const char* path) {
    Bank& b = bank();
    if (!b.open || path == nullptr) return false;
    noLongerComing(b, path);
    bool read = true;
    for (Sound& s : b.sounds) {
        if (s.waitsFor != path) continue;
        s.waitsFor.clear();
        if (!read || !loadWavFile(assetPath(path).c_str(), *s.pcm)) {
            if (read) tellLost(path);
            read = false;
            continue;
        }
        for (std::size_t i = 0; i < s.voices.size(); ++i) {
            if (!b.audible) break;
            s.voices[i] = audio::createVoice(*s.pcm);
            if (s.voices[i] < 0) continue;
            audio::setVoiceGain(s.voices[i], s.gain);
            if (s.loopWhenThere[i]) audio::startVoice(s.voices[i], true);
        }
        s.loopWhenThere.clear();
    }
    return read;
}

void soundLost(const char* path) {
    Bank& b = bank();
    if (!b.open || path == nullptr) return;
    noLongerComing(b, path);
    bool told = false;
    for (Sound& s : b.sounds) {
        if (s.waitsFor != path) continue;
        s.waitsFor.clear();
        s.loopWhenThere.clear();
        if (!told) tellLost(path);
        told = true;
    }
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
    const int buffers = std::clamp(bufferCount, 1, kMaxBuffers);
    if (!prefetch::takeSound(path, *sound.pcm) && !loadWavFile(assetPath(path).c_str(), *sound.pcm)) {
        if (!comesLater(b, path)) return -1;
        sound.waitsFor = path;
        sound.voices.assign(static_cast<std::size_t>(buffers), -1);
        sound.loopWhenThere.assign(static_cast<std::size_t>(buffers), false);
        b.sounds.push_back(std::move(sound));
        return kSoundHandleBase + static_cast<int>(b.sounds.size() - 1);
    }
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

    const auto buffer = static_cast<std::size_t>(s->nextBuffer);
    const int voice = s->voices[buffer];
    s->nextBuffer = (s->nextBuffer + 1) % static_cast<int>(s->voices.size());
    if (!s->waitsFor.empty()) {
        // A loop starts when the sound arrives; a single play would come late.
        // From the start, the play replaces a loop asked for before it.
        if (playType == kPlayLoop) s->loopWhenThere[buffer] = true;
        else if (fromStart) s->loopWhenThere[buffer] = false;
        return 0;
    }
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
