// Game controllers as keys: while a mapped button is down on any pad, its key
// reads as down (A Space, Start Enter, B Left Shift, Y V, Back F1). Pads come
// and go during play; a pad unplugged releases its buttons.
#pragma once

union SDL_Event;

namespace sdlkit {

void gamepadsOpen();
void gamepadsClose();
// Takes controller arrivals and departures from the event queue.
void gamepadEvent(const SDL_Event& event);
// True while a button mapped to this DirectInput scan code is down.
bool gamepadHolds(int scanCode);

}  // namespace sdlkit
