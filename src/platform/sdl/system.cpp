/*
 * Answers the kit's system calls with constants and keeps no state: starting the kit, pumping
 * messages, presenting a frame and reading the clock return -1, while the settings, key and random
 * calls return 0.
 */
#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"

namespace sdlkit {
SDL_Window* window() { return nullptr; }
bool isRunning() { return false; }
}  // namespace sdlkit

namespace kit {
int setGraphicsMode(int, int, int, int) { return 0; }
int setLogFile(int) { return 0; }
int setWindowText(const char*) { return 0; }
int setWindowIcon(int) { return 0; }
int ChangeWindowMode(int) { return 0; }
int initKit() { return -1; }
int processMessages() { return -1; }
int shutdownKit() { return 0; }
int presentFrame() { return -1; }
int keyDown(int) { return 0; }
int readDateTime(DateTime*) { return -1; }
int randomInt(int) { return 0; }
}  // namespace kit
