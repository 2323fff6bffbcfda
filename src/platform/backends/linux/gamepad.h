// Game controllers through SDL, read as keys by the table in core/pad_keys.h.
// Pads come and go during play; a pad unplugged releases its buttons.
#pragma once

union SDL_Event;

namespace linuxkit {

void gamepadsOpen();
void gamepadsClose();
// Takes controller arrivals and departures from the event queue.
void gamepadEvent(const SDL_Event& event);
// True while a button mapped to this DirectInput scan code is down.
bool gamepadHolds(int scanCode);

}  // namespace linuxkit
