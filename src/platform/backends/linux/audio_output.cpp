// The Linux audio output: SDL_mixer, one mixer channel per voice. Without an
// audio device the mixer runs on SDL's dummy driver, so plays still run their
// course in real time, into nothing.
//
// The device opens on a thread of its own while the game loads: where there is
// no device, SDL's ALSA driver winds its device watcher down before the dummy
// driver can take over, which takes up to a tenth of a second. Every other
// call here waits for the opening first; nothing else of SDL starts or stops
// a subsystem or sets a hint meanwhile: the game controllers open after the
// first picture, once the opening thread is done, even when no sound was
// loaded.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/backends/linux/sound_internal.h"

namespace {

constexpr int kMixFrequency = 44100;
constexpr Uint16 kMixFormat = AUDIO_S16SYS;
constexpr int kMixChannels = 1;   // every sound of ours is mono
constexpr int kMixChunkFrames = 1024;

// A sound in the mixer's own format; its voices share it.
struct MixSound {
    const audio::Pcm* pcm = nullptr;
    std::vector<std::int16_t> converted;   // empty when the Pcm is already in mixer format
    Mix_Chunk* chunk = nullptr;
};

struct Output {
    std::thread opening;   // while the device opens
    bool open = false;
    bool silentDriverOnly = false;   // the dummy driver started without SDL's count of subsystems
    std::vector<std::unique_ptr<MixSound>> sounds;
    std::vector<Mix_Chunk*> voices;   // voice number = mixer channel
};

Output& out() {
    static Output o;
    return o;
}

bool openMixer() { return Mix_OpenAudio(kMixFrequency, kMixFormat, kMixChannels, kMixChunkFrames) == 0; }

// On the opening thread. No usable device (a server, CI, a virtual display):
// mix into nothing, so the game runs the same with or without speakers. The
// driver is switched directly, not through SDL's hints, which the main thread
// may be reading.
void openDevice() {
    Output& o = out();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        if (openMixer()) {
            o.open = true;
            return;
        }
        SDL_AudioQuit();
        o.open = SDL_AudioInit("dummy") == 0 && openMixer();
        if (!o.open) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    o.open = SDL_AudioInit("dummy") == 0 && openMixer();
    o.silentDriverOnly = true;
    if (!o.open) SDL_AudioQuit();
}

// Waits for the device to have opened (or not).
Output& settled() {
    Output& o = out();
    if (o.opening.joinable()) o.opening.join();
    return o;
}

Mix_Chunk* chunkFor(const audio::Pcm& pcm) {
    Output& o = out();
    for (const auto& s : o.sounds)
        if (s->pcm == &pcm) return s->chunk;
    auto sound = std::make_unique<MixSound>();
    sound->pcm = &pcm;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    const auto* source = reinterpret_cast<const Uint8*>(pcm.samples.data());
    const std::size_t sourceBytes = pcm.samples.size() * sizeof(std::int16_t);
    Uint8* data = nullptr;
    std::size_t bytes = 0;
    if (pcm.sampleRate == frequency && pcm.channels == channels && format == AUDIO_S16SYS) {
        data = const_cast<Uint8*>(source);
        bytes = sourceBytes;
    } else {
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(pcm.channels), pcm.sampleRate,
                              format, static_cast<Uint8>(channels), frequency) < 0)
            return nullptr;
        const std::size_t capacity = sourceBytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1));
        try {
            sound->converted.resize((capacity + 1) / 2);
        } catch (const std::bad_alloc&) {
            return nullptr;   // no memory for the converted samples: no voice
        }
        std::memcpy(sound->converted.data(), source, sourceBytes);
        cvt.buf = reinterpret_cast<Uint8*>(sound->converted.data());
        cvt.len = static_cast<int>(sourceBytes);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return nullptr;
        data = cvt.buf;
        bytes = static_cast<std::size_t>(cvt.needed ? cvt.len_cvt : cvt.len);
    }
    sound->chunk = Mix_QuickLoad_RAW(data, static_cast<Uint32>(bytes));
    if (sound->chunk == nullptr) return nullptr;
    o.sounds.push_back(std::move(sound));
    return o.sounds.back()->chunk;
}

}  // namespace

namespace audio {

// True at once: a device that then fails to open gives every voice -1, so
// the game is silent, as without an output.
bool outputOpen() {
    Output& o = out();
    if (o.opening.joinable() || o.open) return true;
    o.opening = std::thread([] {
        openDevice();
        if (out().open) Mix_AllocateChannels(0);
    });
    return true;
}

void outputClose() {
    Output& o = settled();
    if (!o.open) return;
    Mix_HaltChannel(-1);
    for (const auto& s : o.sounds) Mix_FreeChunk(s->chunk);
    o.sounds.clear();
    o.voices.clear();
    Mix_AllocateChannels(0);
    Mix_CloseAudio();
    if (o.silentDriverOnly) SDL_AudioQuit();
    else SDL_QuitSubSystem(SDL_INIT_AUDIO);
    o.open = false;
    o.silentDriverOnly = false;
}

int createVoice(const Pcm& pcm) {
    Output& o = settled();
    if (!o.open) return -1;
    Mix_Chunk* chunk = chunkFor(pcm);
    if (chunk == nullptr) return -1;
    const int channel = static_cast<int>(o.voices.size());
    if (Mix_AllocateChannels(channel + 1) != channel + 1) {
        Mix_AllocateChannels(channel);
        return -1;
    }
    Mix_Volume(channel, MIX_MAX_VOLUME);
    o.voices.push_back(chunk);
    return channel;
}

bool startVoice(int voice, bool loop) {
    Output& o = settled();
    if (!o.open || voice < 0 || voice >= static_cast<int>(o.voices.size())) return false;
    return Mix_PlayChannel(voice, o.voices[static_cast<std::size_t>(voice)], loop ? -1 : 0) == voice;
}

bool voicePlaying(int voice) {
    Output& o = settled();
    if (!o.open || voice < 0 || voice >= static_cast<int>(o.voices.size())) return false;
    return Mix_Playing(voice) != 0;
}

// The mixer's volume runs 0..128.
void setVoiceGain(int voice, float gain) {
    Output& o = settled();
    if (!o.open || voice < 0 || voice >= static_cast<int>(o.voices.size())) return;
    const float g = std::clamp(gain, 0.0f, 1.0f);
    Mix_Volume(voice, static_cast<int>(std::lround(g * static_cast<float>(MIX_MAX_VOLUME))));
}

}  // namespace audio

namespace linuxkit {

const char* soundDriver() { return settled().open ? SDL_GetCurrentAudioDriver() : nullptr; }

void awaitSoundDevice() { settled(); }

}  // namespace linuxkit
