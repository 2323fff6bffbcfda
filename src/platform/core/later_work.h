// Start-up work the title's first picture does not need (fonts, game
// controllers): done once that picture is on the screen, one piece a frame,
// so the window shows the game sooner. Whatever needs a piece before its turn
// does it then.
#pragma once

namespace laterwork {

// `job` runs once with `which`, in the order asked.
void afterFirstPicture(void (*job)(int which), int which);
// The backend has shown a frame.
void framePresented();
// At the start of a frame's drawing: one piece, once the first picture shows.
void runNextPiece();
// At shutdown: the pieces left are dropped, the frame count starts again.
void dropAll();

}  // namespace laterwork
