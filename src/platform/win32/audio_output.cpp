// Sound output through XAudio2: one mastering voice, and a source voice per
// playback buffer of every sound. XAudio2 is part of Windows from Windows 8 on
// (xaudio2_9.dll since Windows 10, xaudio2_8.dll on Windows 8); it is loaded
// at run time, so the program imports no DLL that a Windows lacks. Without
// either, or without an audio device, the game runs on in silence.
#include <windows.h>
#include <mmdeviceapi.h>
#include <xaudio2.h>

#include <vector>

#include "platform/audio/audio_output.h"

namespace audio {

namespace {

using CreateFunction = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

struct Voice {
    IXAudio2SourceVoice* source = nullptr;
    const Pcm* pcm = nullptr;
};

struct Output {
    bool comStarted = false;
    HMODULE library = nullptr;
    IXAudio2* engine = nullptr;
    IXAudio2MasteringVoice* master = nullptr;
    std::vector<Voice> voices;
};

Output& output() {
    static Output o;
    return o;
}

Voice* voiceAt(int voice) {
    Output& o = output();
    if (o.master == nullptr || voice < 0 || voice >= static_cast<int>(o.voices.size()))
        return nullptr;
    Voice& v = o.voices[static_cast<std::size_t>(voice)];
    return v.source != nullptr ? &v : nullptr;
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

void releaseEngine() {
    Output& o = output();
    if (o.master != nullptr) o.master->DestroyVoice();
    o.master = nullptr;
    if (o.engine != nullptr) o.engine->Release();
    o.engine = nullptr;
    if (o.library != nullptr) FreeLibrary(o.library);
    o.library = nullptr;
    if (o.comStarted) CoUninitialize();
    o.comStarted = false;
}

}  // namespace

bool outputOpen() {
    Output& o = output();
    if (o.master != nullptr) return true;
    // The audio device list is a COM service. A thread that already chose
    // another apartment keeps it; XAudio2 works in either.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    o.comStarted = SUCCEEDED(com);
    if (!hasOutputDevice()) {
        releaseEngine();
        return false;
    }

    for (const wchar_t* name : {L"xaudio2_9.dll", L"xaudio2_8.dll"}) {
        o.library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (o.library == nullptr) o.library = LoadLibraryW(name);
        if (o.library != nullptr) break;
    }
    const auto create = o.library == nullptr
                            ? nullptr
                            : reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(
                                  GetProcAddress(o.library, "XAudio2Create")));
    if (create == nullptr || FAILED(create(&o.engine, 0, XAUDIO2_DEFAULT_PROCESSOR)) ||
        FAILED(o.engine->CreateMasteringVoice(&o.master))) {
        o.master = nullptr;
        releaseEngine();
        return false;
    }
    o.voices.clear();
    return true;
}

void outputClose() {
    Output& o = output();
    for (Voice& v : o.voices)
        if (v.source != nullptr) v.source->DestroyVoice();
    o.voices.clear();
    o.voices.shrink_to_fit();
    releaseEngine();
}

int createVoice(const Pcm& pcm) {
    Output& o = output();
    if (o.master == nullptr || pcm.channels < 1 || pcm.channels > 2 || pcm.sampleRate <= 0 ||
        pcm.samples.empty())
        return -1;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(pcm.channels);
    format.nSamplesPerSec = static_cast<DWORD>(pcm.sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(pcm.channels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    IXAudio2SourceVoice* source = nullptr;
    if (FAILED(o.engine->CreateSourceVoice(&source, &format)) || source == nullptr) return -1;
    o.voices.push_back(Voice{source, &pcm});
    return static_cast<int>(o.voices.size()) - 1;
}

bool startVoice(int voice, bool loop) {
    Voice* v = voiceAt(voice);
    if (v == nullptr) return false;
    // Stopped, the voice drops even the buffer it was playing: the new play
    // starts at the sound's first sample.
    v->source->Stop(0);
    v->source->FlushSourceBuffers();
    XAUDIO2_BUFFER buffer{};
    buffer.Flags = XAUDIO2_END_OF_STREAM;
    buffer.AudioBytes = static_cast<UINT32>(v->pcm->samples.size() * sizeof(std::int16_t));
    buffer.pAudioData = reinterpret_cast<const BYTE*>(v->pcm->samples.data());
    buffer.LoopCount = loop ? XAUDIO2_LOOP_INFINITE : 0;
    return SUCCEEDED(v->source->SubmitSourceBuffer(&buffer)) && SUCCEEDED(v->source->Start(0));
}

bool voicePlaying(int voice) {
    Voice* v = voiceAt(voice);
    if (v == nullptr) return false;
    XAUDIO2_VOICE_STATE state{};
    v->source->GetState(&state, XAUDIO2_VOICE_NOSAMPLESPLAYED);
    return state.BuffersQueued > 0;
}

void setVoiceGain(int voice, float gain) {
    if (Voice* v = voiceAt(voice)) v->source->SetVolume(gain);
}

}  // namespace audio
