// What the game asks of the window before the kit starts (setGraphicsMode,
// setLogFile, ChangeWindowMode), kept once for every real backend, which
// reads it when it makes its window.
#pragma once

#include "platform/gl/gl_backend.h"

namespace settings {

struct WindowRequest {
    int width = glkit::kScreenWidth;
    int height = glkit::kScreenHeight;
    int frameRate = 60;   // frames a second the pacing keeps
};

const WindowRequest& requested();

// The backend says when its window is up and when it is gone: while it is
// up the mode is fixed, and setGraphicsMode refuses.
void setKitRunning(bool running);

}  // namespace settings
