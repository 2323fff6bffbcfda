// A look inside the SDL audio output, for the backend and its own tests.
#pragma once

namespace sdlkit {

// Name of the SDL audio driver in use ("dummy" when no device could be
// opened); nullptr when the output is not open. A voice is the mixer
// channel of the same number.
const char* soundDriver();

// Returns once the device has opened (or failed to): SDL may not start another
// subsystem while the opening thread starts its own.
void awaitSoundDevice();

}  // namespace sdlkit
