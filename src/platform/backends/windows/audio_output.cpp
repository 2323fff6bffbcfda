// Sound output through XAudio2: one mastering voice, and a source voice per
// playback buffer of every sound. XAudio2 is part of Windows from Windows 8 on
// (xaudio2_9.dll since Windows 10, xaudio2_8.dll on Windows 8); it is loaded
// at run time, so the program imports no DLL that a Windows lacks. Without
// either, or without an audio device, the game runs on in silence.
//
// When the device goes away during play (a headset unplugged, a monitor's
// speakers asleep) XAudio2 reports a critical error and its engine is of no
// more use. The engine and every voice are then made again, at once when
// another device takes over, else every second until one comes back; in
// between the game plays on in silence, and a looped sound (the music) starts
// again once there is sound.
#include <windows.h>
#include <mmdeviceapi.h>
#include <xaudio2.h>

#include <atomic>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/backends/windows/windows_internal.h"

namespace audio {

namespace {

using CreateFunction = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

constexpr ULONGLONG kRetryEveryMs = 1000;

struct Voice {
    IXAudio2SourceVoice* source = nullptr;   // none while there is no engine
    const Pcm* pcm = nullptr;
    float gain = 1.0f;
    bool looping = false;   // last started looped: sounds again after a new engine
};

// XAudio2 tells of a critical error on a thread of its own, where nothing
// may be asked of it; the game's thread makes the new engine.
struct EngineWatch final : IXAudio2EngineCallback {
    std::atomic<bool> failed{false};
    void STDMETHODCALLTYPE OnProcessingPassStart() override {}
    void STDMETHODCALLTYPE OnProcessingPassEnd() override {}
    void STDMETHODCALLTYPE OnCriticalError(HRESULT) override { failed = true; }
};

struct Output {
    bool comStarted = false;
    HMODULE library = nullptr;
    IXAudio2* engine = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
    std::vector<Voice> voices;
    EngineWatch watch;
    bool open = false;         // between outputOpen and outputClose
    bool lost = false;         // open, but the engine failed and is not back yet
    ULONGLONG nextTryMs = 0;
};

Output& output() {
    static Output o;
    return o;
}

Voice* entryAt(int voice) {
    Output& o = output();
    if (!o.open || voice < 0 || voice >= static_cast<int>(o.voices.size())) return nullptr;
    return &o.voices[static_cast<std::size_t>(voice)];
}

// Whether Windows has a device to play on. XAudio2 would find out by itself,
// but Wine's (8.0) crashes making the mastering voice without one.
bool hasOutputDevice() {
    IMMDeviceEnumerator* devices = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices))))
        return false;
    IMMDevice* device = nullptr;
    const bool found = SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device));
    if (device != nullptr) device->Release();
    devices->Release();
    return found;
}

// Lets the engine and every source voice go; the voices' sounds stay.
void dropEngine() {
    Output& o = output();
    for (Voice& v : o.voices) {
        if (v.source != nullptr) v.source->DestroyVoice();
        v.source = nullptr;
    }
    if (o.master != nullptr) o.master->DestroyVoice();
    o.master = nullptr;
    if (o.engine != nullptr) {
        o.engine->UnregisterForCallbacks(&o.watch);
        o.engine->Release();
    }
    o.engine = nullptr;
}

void releaseEngine() {
    Output& o = output();
    dropEngine();
    if (o.library != nullptr) FreeLibrary(o.library);
    o.library = nullptr;
    if (o.comStarted) CoUninitialize();
    o.comStarted = false;
}

// An engine with its mastering voice on the device Windows plays on now.
bool makeEngine() {
    Output& o = output();
    if (!hasOutputDevice()) return false;
    for (const wchar_t* name : {L"xaudio2_9.dll", L"xaudio2_8.dll"}) {
        if (o.library != nullptr) break;
        o.library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (o.library == nullptr) o.library = LoadLibraryW(name);
    }
    const auto create = o.library == nullptr
                            ? nullptr
                            : reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(
                                  GetProcAddress(o.library, "XAudio2Create")));
    o.watch.failed = false;
    if (create == nullptr || FAILED(create(&o.engine, 0, XAUDIO2_DEFAULT_PROCESSOR)) ||
        FAILED(o.engine->RegisterForCallbacks(&o.watch)) ||
        FAILED(o.engine->CreateMasteringVoice(&o.master))) {
        o.master = nullptr;
        dropEngine();
        return false;
    }
    return true;
}

IXAudio2SourceVoice* makeSource(const Pcm& pcm) {
    Output& o = output();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(pcm.channels);
    format.nSamplesPerSec = static_cast<DWORD>(pcm.sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(pcm.channels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    IXAudio2SourceVoice* source = nullptr;
    if (FAILED(o.engine->CreateSourceVoice(&source, &format))) return nullptr;
    return source;
}

bool play(Voice& v, bool loop) {
    v.looping = loop;
    if (v.source == nullptr) return true;   // silent until the device is back
    // Stopped, the voice drops even the buffer it was playing: the new play
    // starts at the sound's first sample.
    v.source->Stop(0);
    v.source->FlushSourceBuffers();
    XAUDIO2_BUFFER buffer{};
    buffer.Flags = XAUDIO2_END_OF_STREAM;
    buffer.AudioBytes = static_cast<UINT32>(v.pcm->samples.size() * sizeof(std::int16_t));
    buffer.pAudioData = reinterpret_cast<const BYTE*>(v.pcm->samples.data());
    buffer.LoopCount = loop ? XAUDIO2_LOOP_INFINITE : 0;
    return SUCCEEDED(v.source->SubmitSourceBuffer(&buffer)) && SUCCEEDED(v.source->Start(0));
}

// Before each use: an engine that failed is let go, and a new one is made
// when a device is there to play on (tried at most once a second).
void recoverIfLost() {
    Output& o = output();
    if (!o.open) return;
    if (o.watch.failed.exchange(false)) {
        dropEngine();
        o.lost = true;
        o.nextTryMs = 0;
    }
    if (!o.lost || GetTickCount64() < o.nextTryMs) return;
    o.nextTryMs = GetTickCount64() + kRetryEveryMs;
    if (!makeEngine()) return;
    for (Voice& v : o.voices) {
        v.source = makeSource(*v.pcm);
        if (v.source == nullptr) continue;
        v.source->SetVolume(v.gain);
        if (v.looping) play(v, true);
    }
    o.lost = false;
}

}  // namespace

bool outputOpen() {
    Output& o = output();
    if (o.open) return true;
    // The audio device list is a COM service. A thread that already chose
    // another apartment keeps it; XAudio2 works in either.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    o.comStarted = SUCCEEDED(com);
    if (!makeEngine()) {
        releaseEngine();
        return false;
    }
    o.voices.clear();
    o.open = true;
    o.lost = false;
    return true;
}

void outputClose() {
    Output& o = output();
    releaseEngine();
    o.voices.clear();
    o.voices.shrink_to_fit();
    o.open = false;
    o.lost = false;
}

int createVoice(const Pcm& pcm) {
    Output& o = output();
    recoverIfLost();
    if (!o.open || pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate <= 0 || pcm.samples.empty())
        return -1;
    IXAudio2SourceVoice* source = nullptr;
    if (!o.lost && (source = makeSource(pcm)) == nullptr) return -1;
    o.voices.push_back(Voice{source, &pcm});
    return static_cast<int>(o.voices.size()) - 1;
}

bool startVoice(int voice, bool loop) {
    recoverIfLost();
    Voice* v = entryAt(voice);
    return v != nullptr && play(*v, loop);
}

bool voicePlaying(int voice) {
    recoverIfLost();
    Voice* v = entryAt(voice);
    if (v == nullptr || v->source == nullptr) return false;
    XAUDIO2_VOICE_STATE state{};
    v->source->GetState(&state, XAUDIO2_VOICE_NOSAMPLESPLAYED);
    return state.BuffersQueued > 0;
}

void setVoiceGain(int voice, float gain) {
    recoverIfLost();
    Voice* v = entryAt(voice);
    if (v == nullptr) return;
    v->gain = gain;
    if (v->source != nullptr) v->source->SetVolume(gain);
}

}  // namespace audio

namespace winkit {

IXAudio2EngineCallback* audioEngineCallback() { return &audio::output().watch; }

}  // namespace winkit
