#include "platform/backends/linux/display_lost.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>

#include "platform/core/sudden_end.h"

namespace {

constexpr int kExitDisplayLost = 1;

[[noreturn]] void endRun() {
    const bool closed = suddenend::writeRecords();
    // Straight to the descriptor: the line must not wait in a buffer that
    // _exit drops.
    const char* line =
        closed ? "kestravon: the connection to the display was lost; the run ended as a close\n"
               : "kestravon: the connection to the display was lost\n";
    for (std::size_t done = 0, length = std::strlen(line); done < length;) {
        const ssize_t n = ::write(STDERR_FILENO, line + done, length - done);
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
