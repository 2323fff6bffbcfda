// Sound through SDL_mixer. Every sound is decoded into memory when it is
// loaded and owns as many mixer channels as it has playback buffers; each play
// request restarts the next of them in turn, so a sound can overlap itself
// that many times. Without an audio device the mixer runs on SDL's dummy
// driver: loads and plays still work, nothing is heard.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/asset_folder.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sound_internal.h"

namespace {

// Sound handles live in their own range, apart from fonts (0x10000),
// models (0x20000) and images (0x40000).
constexpr int kSoundHandleBase = 0x30000;
constexpr int kSoundHandleSpan = 0x10000;

constexpr int kMixFrequency = 44100;
constexpr int kMixChunkFrames = 1024;

struct SoundEntry {
    Mix_Chunk* chunk = nullptr;
    int firstChannel = 0;
    int channelCount = 0;
    int nextBuffer = 0;
    int mixVolume = MIX_MAX_VOLUME;
};

struct SoundState {
    bool open = false;
    int channelsUsed = 0;
    std::vector<SoundEntry> sounds;
};

SoundState& state() {
    static SoundState s;
    return s;
}

SoundEntry* entryFor(int handle) {
    SoundState& s = state();
    if (!s.open || handle < kSoundHandleBase || handle >= kSoundHandleBase + kSoundHandleSpan)
        return nullptr;
    const auto index = static_cast<std::size_t>(handle - kSoundHandleBase);
    if (index >= s.sounds.size() || s.sounds[index].chunk == nullptr) return nullptr;
    return &s.sounds[index];
}

bool openMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kMixFrequency, AUDIO_S16SYS, 1, kMixChunkFrames) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

// 0..255 onto the mixer's 0..128, rounded.
int mixVolumeFor(int volume) {
    const int v = std::clamp(volume, 0, 255);
    return static_cast<int>(std::lround(v * static_cast<double>(MIX_MAX_VOLUME) / 255.0));
}

}  // namespace

namespace sdlkit {

bool soundInit() {
    SoundState& s = state();
    if (s.open) return true;
    bool opened = openMixer();
    if (!opened) {
        // No usable device (a server, CI, a virtual display): mix into
        // nothing, so the game runs the same with or without speakers.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        opened = openMixer();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (!opened) return false;
    Mix_AllocateChannels(0);
    s.open = true;
    s.channelsUsed = 0;
    s.sounds.clear();
    return true;
}

void soundShutdown() {
    SoundState& s = state();
    if (!s.open) return;
    Mix_HaltChannel(-1);
    for (SoundEntry& entry : s.sounds) {
        if (entry.chunk != nullptr) Mix_FreeChunk(entry.chunk);
    }
    s.sounds.clear();
    s.channelsUsed = 0;
    Mix_AllocateChannels(0);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = false;
}

bool soundChannels(int sound, int* first, int* count) {
    const SoundEntry* entry = entryFor(sound);
    if (entry == nullptr) return false;
    *first = entry->firstChannel;
    *count = entry->channelCount;
    return true;
}

const char* soundDriver() { return state().open ? SDL_GetCurrentAudioDriver() : nullptr; }

}  // namespace sdlkit

namespace kit {

// The handle argument asks for a new handle (-1); the game never asks for
// anything else, so every load gets a fresh one.
int loadSound(const char* path, int bufferCount, int /*handle*/) {
    SoundState& s = state();
    if (!s.open || path == nullptr) return -1;
    if (s.sounds.size() >= static_cast<std::size_t>(kSoundHandleSpan)) return -1;
    Mix_Chunk* chunk = Mix_LoadWAV(assetPath(path).c_str());
    if (chunk == nullptr) return -1;

    const int buffers = std::max(bufferCount, 1);
    const int first = s.channelsUsed;
    if (Mix_AllocateChannels(first + buffers) != first + buffers) {
        Mix_FreeChunk(chunk);
        Mix_AllocateChannels(first);
        return -1;
    }
    s.channelsUsed = first + buffers;
    for (int c = first; c < first + buffers; ++c) Mix_Volume(c, MIX_MAX_VOLUME);

    SoundEntry& entry = s.sounds.emplace_back();
    entry.chunk = chunk;
    entry.firstChannel = first;
    entry.channelCount = buffers;
    return kSoundHandleBase + static_cast<int>(s.sounds.size() - 1);
}

int playSound(int sound, int playType, int fromStart) {
    SoundEntry* entry = entryFor(sound);
    if (entry == nullptr) return -1;
    if (playType != kPlayOnce && playType != kPlayLoop) return -1;

    const int channel = entry->firstChannel + entry->nextBuffer;
    entry->nextBuffer = (entry->nextBuffer + 1) % entry->channelCount;

    // Without the from-start flag a buffer that is still sounding carries on.
    if (!fromStart && Mix_Playing(channel)) return 0;

    Mix_Volume(channel, entry->mixVolume);
    const int loops = playType == kPlayLoop ? -1 : 0;
    return Mix_PlayChannel(channel, entry->chunk, loops) == channel ? 0 : -1;
}

int setSoundVolume(int sound, int volume) {
    SoundEntry* entry = entryFor(sound);
    if (entry == nullptr) return -1;
    entry->mixVolume = mixVolumeFor(volume);
    for (int c = entry->firstChannel; c < entry->firstChannel + entry->channelCount; ++c)
        Mix_Volume(c, entry->mixVolume);
    return 0;
}

}  // namespace kit
