// The game keys of a watched run: the run's keys stand in for the devices'
// for the keys it names, in every backend's keyDown.
#pragma once

namespace keys {

// True when `scanCode` is replaced, with its state in `down`.
bool replaced(int scanCode, int& down);

}  // namespace keys
