#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"

namespace sdlkit {
bool soundInit() { return false; }
void soundShutdown() {}
}  // namespace sdlkit

namespace kit {
int loadSound(const char*, int, int) { return -1; }
int playSound(int, int, int) { return -1; }
int setSoundVolume(int, int) { return -1; }
}  // namespace kit
