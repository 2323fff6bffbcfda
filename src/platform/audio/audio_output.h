// The seam between the shared sound bank (handles, buffers played in turn,
// volume) and a backend's audio output (SDL_mixer on Linux, XAudio2 on
// Windows, OpenAL over Web Audio in the browser).
#pragma once

#include <cstdint>
#include <vector>

namespace audio {

// A decoded sound: 16-bit signed samples, channels interleaved.
struct Pcm {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;   // frames * channels
};

// False when no device can be opened; the bank then runs silent, and loads
// and plays still succeed.
bool outputOpen();
// Stops and frees every voice.
void outputClose();
// A voice plays one sound, one play at a time. The Pcm stays at its address
// until outputClose. -1 on failure.
int createVoice(const Pcm& pcm);
// Plays the voice from the sound's beginning, once or looped, cutting off a
// play still sounding.
bool startVoice(int voice, bool loop);
bool voicePlaying(int voice);
// 0 (silent) to 1 (as recorded), linear.
void setVoiceGain(int voice, float gain);

}  // namespace audio
