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

// Sounds that arrive after the game has started (a browser fetching the
// music while the title already shows). A path named here that is not there
// yet loads as a sound still to come: its handle is good at once, its plays
// are silent, and a looped play asked for meanwhile starts from the sound's
// beginning when it arrives; a single play asked for meanwhile is dropped, as
// it would come late. Call before the load; paths as the game names them.
void soundComesLater(const char* path);
// The file is there now: the sounds waiting for it load it and get their
// voices. False when it cannot be read (said once; the sound stays silent).
bool soundArrived(const char* path);
// It will not come: the sounds waiting for it stay silent (said once).
void soundLost(const char* path);
// True while some loaded sound still waits for the file.
bool soundWaiting(const char* path);

}  // namespace audio
