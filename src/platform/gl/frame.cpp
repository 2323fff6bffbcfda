// The frame: its draw target and its clearing.
#include "platform/core/later_work.h"
#include "platform/gl/renderer_internal.h"

namespace kit {

using glkit::g;

int setDrawTarget(int screen) {
    if (!g.ready || screen != kBackBuffer) return -1;
    glkit::flushAll();
    glkit::resetCamera();
    return 0;
}

int clearDrawScreen() {
    if (!g.ready) return -1;
    // Whatever is still held back would be cleared away anyway.
    glkit::discardPending();
    laterwork::runNextPiece();
    glkit::setDepthMask(true);   // black and the farthest depth, set at the start
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 0;
}

}  // namespace kit
