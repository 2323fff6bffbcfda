// Limits a test sets on its own process so that file operations fail as on a
// full disk or with every file handle in use: setrlimit, where the system has
// it. Each setter returns false where it cannot be set (Windows has no such
// limits; Emscripten's setrlimit accepts them and enforces nothing); the case
// that needs it is then skipped.
#pragma once

#if defined(_WIN32) || defined(__EMSCRIPTEN__)

inline bool limitFileSize(long) { return false; }
inline void liftFileSizeLimit() {}
inline bool limitOpenFiles(long) { return false; }
inline void liftOpenFilesLimit() {}

#else

#include <signal.h>
#include <sys/resource.h>

namespace processlimits {
inline bool set(int resource, long value) {
    rlimit limit{};
    ::getrlimit(resource, &limit);
    limit.rlim_cur = static_cast<rlim_t>(value);
    return ::setrlimit(resource, &limit) == 0;
}
inline void lift(int resource) {
    rlimit limit{};
    ::getrlimit(resource, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(resource, &limit);
}
}  // namespace processlimits

// A write past `bytes` then fails (EFBIG) instead of raising SIGXFSZ.
inline bool limitFileSize(long bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    return processlimits::set(RLIMIT_FSIZE, bytes);
}
inline void liftFileSizeLimit() { processlimits::lift(RLIMIT_FSIZE); }
inline bool limitOpenFiles(long count) { return processlimits::set(RLIMIT_NOFILE, count); }
inline void liftOpenFilesLimit() { processlimits::lift(RLIMIT_NOFILE); }

#endif
