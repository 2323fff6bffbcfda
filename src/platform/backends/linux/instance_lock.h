// One copy of the game per desktop: a second start with the same window text
// is refused while the first one runs.
#pragma once

#include <string>

namespace sdlkit {

// The claim's name, from the user, the X display (or Wayland socket) and the
// window text bytes.
std::string instanceLockName(const std::string& windowText);

// Claims the name; returns a descriptor to hold, or -1 when another process
// holds it (or the claim cannot be made). The claim is an abstract Unix
// socket, so the kernel drops it when the process ends however it ends.
int claimInstance(const std::string& name);
void releaseInstance(int descriptor);

}  // namespace sdlkit
