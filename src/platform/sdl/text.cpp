/*
 * Answers font creation and formatted drawing with -1 whatever the arguments, and leaves nothing
 * for the shutdown to release.
 */
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"

namespace sdlkit {
void textShutdown() {}
}  // namespace sdlkit

namespace kit {
int CreateFontToHandle(const char*, int, int, int, int, int, int, int) { return -1; }
int drawFormatText(int, int, Colour, int, const char*, ...) { return -1; }
}  // namespace kit
