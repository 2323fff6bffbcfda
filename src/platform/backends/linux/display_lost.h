// The X server going away under the game (a logout usually stops it before
// any signal arrives) ends the run as a close does.
#pragma once

namespace sdlkit {

// From now on a lost X connection writes what the game registered with
// kit::setSuddenEndWriter, says so in one line on stderr and ends the process
// with a non-zero code. Xlib is never called again after the loss: Xlib
// itself ends the process when its handler returns, and any call into it
// (SDL's or OpenGL's clean-up included) would fail or crash on the dead
// connection.
void endRunOnLostDisplay();

}  // namespace sdlkit
