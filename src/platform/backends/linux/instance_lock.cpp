/*
 * Builds a name that is the same for two starts by one user on one desktop with one window text,
 * then claims it by binding a socket to it. The socket never listens or carries data; holding the
 * descriptor is the whole claim. A second bind to the name fails while the first descriptor is
 * open.
 */
#include "platform/backends/linux/instance_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Continues from the hash passed in, so calls can be chained over several parts. The unsigned loop
// variable keeps bytes from 0x80 up from being sign-extended into the high bits.
std::uint64_t fnv1a(std::uint64_t hash, const std::string& bytes) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// ":1" and ":1.0" are the same server.
std::string desktopName() {
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland)
        return std::string("wayland/") + wayland;
    const char* x = std::getenv("DISPLAY");
    std::string display = x != nullptr ? x : "";
    const std::size_t colon = display.rfind(':');
    const std::size_t dot = display.rfind('.');
    // Cuts the screen number only when the dot follows the colon: ":1.0" has them at 2 and 0 and
    // becomes ":1", while "a.b:1" keeps its host name.
    if (colon != std::string::npos && dot != std::string::npos && dot > colon)
        display.resize(dot);
    return display;
}

}  // namespace

namespace sdlkit {

std::string instanceLockName(const std::string& windowText) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    hash = fnv1a(hash, std::to_string(getuid()));
    // A zero byte between the parts keeps ("ab", "c") and ("a", "bc") apart.
    const std::string separator(1, '\0');
    hash = fnv1a(hash, separator);
    hash = fnv1a(hash, desktopName());
    hash = fnv1a(hash, separator);
    hash = fnv1a(hash, windowText);
    // 17 characters of prefix, 16 hex digits and the terminator take 34 bytes.
    char name[64];
    std::snprintf(name, sizeof name, "kestravon.window.%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

int claimInstance(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leading NUL: the abstract namespace, no file on disk, gone with the process.
    if (name.size() + 1 > sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // An abstract name is delimited by this length, not by a terminator; passing the full
    // structure size would make the trailing zeros part of the name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

    // Close-on-exec stops a program started by the game from inheriting the claim and holding it
    // after the game ends.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Accepts the -1 of a failed claim and does nothing with it.
void releaseInstance(int descriptor) {
    if (descriptor >= 0) close(descriptor);
}

}  // namespace sdlkit
