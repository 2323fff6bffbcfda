// Sound output in a browser: Emscripten's OpenAL over Web Audio, one source
// per playback buffer of every sound. A browser lets a page sound only after
// a key or a tap; until then its audio is suspended, and anything started
// would all play at once on the first key. So a sound asked for before then
// is dropped, and a looped one (the music) starts on that first key instead.
#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/audio/sound_bank.h"
#include "platform/backends/web/web_internal.h"

namespace {

struct Voice {
    ALuint source = 0;
    ALuint buffer = 0;
    bool waitsForSound = false;   // looped, asked for before the browser let it sound
};

struct Output {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool audible = false;         // the browser lets the page sound
    std::vector<Voice> voices;
};

Output& output() {
    static Output o;
    return o;
}

Voice* voiceAt(int voice) {
    Output& o = output();
    if (o.context == nullptr || voice < 0 || voice >= static_cast<int>(o.voices.size())) return nullptr;
    return &o.voices[static_cast<std::size_t>(voice)];
}

// Emscripten's OpenAL resumes its audio context on the first key, click or
// touch by itself; the sound runs once the context says so.
EM_JS(int, kv_audio_running, (), {
    try {
        return (typeof AL !== "undefined" && AL.currentCtx && AL.currentCtx.audioCtx &&
                AL.currentCtx.audioCtx.state === "running") ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, kv_late_sound_count, (), {
    return Array.isArray(Module.soundsComing) ? Module.soundsComing.length : 0;
});
// The name of late sound `index` into `out` (at most `size` bytes); its length.
EM_JS(int, kv_late_sound_name, (int index, char* out, int size), {
    const name = String(Module.soundsComing[index]);
    stringToUTF8(name, out, size);
    return lengthBytesUTF8(name);
});

std::string lateSoundName(int index) {
    if (index < 0 || index >= kv_late_sound_count()) return {};
    char name[256];
    const int length = kv_late_sound_name(index, name, sizeof name);
    return length > 0 && length < static_cast<int>(sizeof name) ? std::string(name) : std::string();
}

void play(Voice& v, bool loop) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourceRewind(v.source);
    alSourcePlay(v.source);
}

}  // namespace

namespace audio {

bool outputOpen() {
    Output& o = output();
    if (o.context != nullptr) return true;
    o.device = alcOpenDevice(nullptr);
    if (o.device == nullptr) return false;
    o.context = alcCreateContext(o.device, nullptr);
    if (o.context == nullptr || !alcMakeContextCurrent(o.context)) {
        if (o.context != nullptr) alcDestroyContext(o.context);
        alcCloseDevice(o.device);
        o = Output{};
        return false;
    }
    o.audible = kv_audio_running() != 0;
    return true;
}

void outputClose() {
    Output& o = output();
    if (o.context == nullptr) return;
    for (Voice& v : o.voices) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
        alDeleteBuffers(1, &v.buffer);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(o.context);
    alcCloseDevice(o.device);
    o = Output{};
}

int createVoice(const Pcm& pcm) {
    Output& o = output();
    if (o.context == nullptr || pcm.samples.empty() || pcm.sampleRate <= 0 ||
        (pcm.channels != 1 && pcm.channels != 2))
        return -1;
    Voice v;
    alGenBuffers(1, &v.buffer);
    alBufferData(v.buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                 static_cast<ALsizei>(pcm.samples.size() * sizeof(pcm.samples[0])), pcm.sampleRate);
    alGenSources(1, &v.source);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(v.buffer));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &v.source);
        alDeleteBuffers(1, &v.buffer);
        return -1;
    }
    o.voices.push_back(v);
    return static_cast<int>(o.voices.size()) - 1;
}

bool startVoice(int voice, bool loop) {
    Voice* v = voiceAt(voice);
    if (v == nullptr) return false;
    if (!output().audible) {
        v->waitsForSound = loop;   // a single play now would come late: dropped
        return true;
    }
    play(*v, loop);
    return true;
}

bool voicePlaying(int voice) {
    Voice* v = voiceAt(voice);
    if (v == nullptr) return false;
    if (v->waitsForSound) return true;
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void setVoiceGain(int voice, float gain) {
    if (Voice* v = voiceAt(voice)) alSourcef(v->source, AL_GAIN, gain);
}

}  // namespace audio

namespace browserkit {

void audioUnlockCheck() {
    Output& o = output();
    if (o.context == nullptr || o.audible || kv_audio_running() == 0) return;
    o.audible = true;
    for (Voice& v : o.voices) {
        if (!v.waitsForSound) continue;
        v.waitsForSound = false;
        play(v, true);
    }
}

void announceLateSounds() {
    const int count = kv_late_sound_count();
    for (int i = 0; i < count; ++i) {
        const std::string name = lateSoundName(i);
        if (!name.empty()) audio::soundComesLater(name.c_str());
    }
}

void lateSoundDone(int index, bool arrived) {
    const std::string name = lateSoundName(index);
    if (name.empty()) return;
    if (arrived) audio::soundArrived(name.c_str());
    else audio::soundLost(name.c_str());
}

int voiceState(int voice) {
    Voice* v = voiceAt(voice);
    if (v == nullptr) return -1;
    if (v->waitsForSound) return 1;
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING ? 2 : 0;
}

}  // namespace browserkit
