// WAV (RIFF WAVE) decoding into 16-bit samples for the sound bank.
// Pure code: no SDL, no audio device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/audio_output.h"

// Integer PCM of 8, 16, 24 or 32 bits and 32-bit float, 1 to 8 channels,
// plain or in the extensible format. False on anything else or a damaged file.
bool decodeWav(const std::uint8_t* data, std::size_t size, audio::Pcm& out);

// The same from a file. Sixteen-bit samples stay where the file was read to,
// moved to the front of that memory: a minute of music is not copied again.
bool loadWavFile(const char* path, audio::Pcm& out);
