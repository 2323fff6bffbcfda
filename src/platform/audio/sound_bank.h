// The kit's sounds, shared by the real backends: handles, WAV files decoded
// into memory, as many voices per sound as it has playback buffers (each play
// request restarts the next of them in turn), volume 0..255 as a linear gain.
// The backend's audio output (audio_output.h) does the mixing.
#pragma once

#include <vector>

namespace audio {

// From initKit: opens the output; without a device the bank runs silent.
void bankOpen();
// From shutdownKit: stops every sound and frees them.
void bankClose();

// The output's voices of a loaded sound, one per buffer in the order plays
// take them (-1 for none, when silent). False for an invalid handle.
bool soundVoices(int sound, std::vector<int>& voices);

}  // namespace audio
