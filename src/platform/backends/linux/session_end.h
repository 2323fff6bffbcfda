// The system asking the game to end: the terminal that started it closed,
// a request to terminate, Ctrl+C (the POSIX signals). The run then ends as a
// window close does: the frame completes, and shutdown writes the save and
// the score board. (On Windows a logoff reaches the window as a message.)
#pragma once

namespace sessionend {

// Installs the handlers once. A request only sets a flag, so a second one
// during shutdown cannot cut the writing of the player's files short.
void watch();
// True once any request has come.
bool requested();

}  // namespace sessionend
