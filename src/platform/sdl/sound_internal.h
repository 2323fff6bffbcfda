// A look inside the sound part for the backend's own tests.
#pragma once

namespace sdlkit {

// The mixer channels a loaded sound owns: first and count. False for an
// invalid handle.
bool soundChannels(int sound, int* first, int* count);

// Name of the SDL audio driver in use ("dummy" when no device could be
// opened); nullptr when sound is not running.
const char* soundDriver();

}  // namespace sdlkit
