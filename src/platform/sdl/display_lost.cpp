#include "platform/sdl/display_lost.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>

#include "platform/sudden_end.h"

namespace {

constexpr int kExitDisplayLost = 1;

[[noreturn]] void endRun() {
    suddenend::writeRecords();
    // Straight to the descriptor: the line must not wait in a buffer that
    // _exit drops.
    constexpr const char* kLine =
        "kestravon: the connection to the display was lost; the run ended as a close\n";
    for (std::size_t done = 0, length = std::strlen(kLine); done < length;) {
        const ssize_t n = ::write(STDERR_FILENO, kLine + done, length - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // No exit handlers: the libraries' own (OpenGL's, SDL's) would talk to
    // the dead connection.
    ::_exit(kExitDisplayLost);
}

int onLostConnection(Display*) { endRun(); }

}  // namespace

namespace sdlkit {

void endRunOnLostDisplay() { XSetIOErrorHandler(onLostConnection); }

}  // namespace sdlkit
