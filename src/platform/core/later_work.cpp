#include "platform/core/later_work.h"

#include <cstddef>
#include <vector>

namespace {

struct Later {
    void (*job)(int);
    int which;
};

int framesShown = 0;
std::vector<Later> later;
std::size_t laterDone = 0;

}  // namespace

namespace laterwork {

void afterFirstPicture(void (*job)(int), int which) {
    if (job != nullptr) later.push_back(Later{job, which});
}

void framePresented() { ++framesShown; }

void runNextPiece() {
    // The title's first picture is drawn in the first frame and shown by the
    // second one's present.
    if (framesShown < 2 || laterDone == later.size()) return;
    const Later piece = later[laterDone++];
    piece.job(piece.which);
    if (laterDone == later.size()) {
        later.clear();
        later.shrink_to_fit();
        laterDone = 0;
    }
}

void dropAll() {
    framesShown = 0;
    later.clear();
    laterDone = 0;
}

}  // namespace laterwork
