// The benchmark's system calls on Linux, and its bare window through SDL.
#include "bench_platform.h"

#include <GL/gl.h>
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/backends/linux/linux_internal.h"

namespace benchos {

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds are joined in floating point: 2 s and 500,000,000 ns give 2500.0.
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

long peakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this in KB already. It is a high-water mark, so it does not fall when memory
    // is freed.
    return usage.ru_maxrss;
}

namespace {
constexpr const char* kLaunchVariable = "KESTRAVON_BENCH_LAUNCHED_NS";

// Boot time is one clock for all processes, and /proc counts start times from boot too, so both
// can be subtracted from it.
long long bootNs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
double bootMs() { return static_cast<double>(bootNs()) / 1e6; }
}  // namespace

// The child inherits the mark through its environment, so call this just before openCommand. Each
// call overwrites the last mark, and this process's own msSinceProcessStart then counts from it
// too.
void markLaunch() { ::setenv(kLaunchVariable, std::to_string(bootNs()).c_str(), 1); }

// Otherwise read from /proc: the start time in clock ticks since boot.
double msSinceProcessStart() {
    if (const char* launched = std::getenv(kLaunchVariable); launched != nullptr && *launched != '\0')
        return bootMs() - std::strtoll(launched, nullptr, 10) / 1e6;
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return 0.0;
    char buf[2048];
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The program name stands in parentheses and may itself hold spaces or a ')', so counting
    // starts after the last one.
    const char* p = std::strrchr(buf, ')');
    if (!p) return 0.0;
    // Field 22 (starttime) counted from the state field.
    unsigned long long start = 0;
    int field = 3;
    // Skipping ") " lands on field 3; each pass moves one space further, so 19 passes later s is
    // at field 22.
    for (const char* s = p + 2; *s && field <= 22; ++field) {
        if (field == 22) start = std::strtoull(s, nullptr, 10);
        s = std::strchr(s, ' ');
        if (!s) break;
        ++s;
    }
    // At 100 ticks a second, a start of 12345 is 123450 ms after boot.
    return bootMs() - start * 1000.0 / sysconf(_SC_CLK_TCK);
}

void sleepSeconds(int seconds) { ::sleep(static_cast<unsigned>(seconds)); }

void setVariable(const char* name, const char* value) { ::setenv(name, value, 1); }

std::string selfCommand(const std::string& arguments) {
    // The pid is written out because /proc/self would mean the shell or child that resolves it.
    // The arguments go in as they are, so quote them first.
    return "/proc/" + std::to_string(getpid()) + "/exe " + arguments;
}

std::string quoted(const std::string& argument) {
    std::string out = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped one and
    // reopens: it's becomes 'it'\''s'.
    for (char c : argument) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::FILE* openCommand(const std::string& command) { return ::popen(command.c_str(), "r"); }
// Waits for the child to end. The result is a wait status, so exit code 1 reads as 256.
int closeCommand(std::FILE* pipe) { return ::pclose(pipe); }

bool makeScratchFolder(std::filesystem::path& out, std::string& why) {
    char tmpl[] = "/tmp/game_bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's, hence the writable array.
    if (!::mkdtemp(tmpl)) {
        why = "cannot make a working folder in /tmp";
        return false;
    }
    out = tmpl;
    return true;
}

bool provideData(const std::filesystem::path& data, const std::filesystem::path& into, std::string& why) {
    std::error_code ec;
    // A relative target would be resolved from the link's own folder, so it is made absolute. An
    // existing `into` is an error.
    std::filesystem::create_directory_symlink(std::filesystem::absolute(data), into, ec);
    if (ec) why = "cannot link DATA into " + into.parent_path().string() + ": " + ec.message();
    return !ec;
}

bool canOpenWindows(std::string& why) {
    if (std::getenv("DISPLAY")) return true;
    why = "needs an X server (DISPLAY)";
    return false;
}

bool resizeGameWindow(int width, int height, std::string& why) {
    SDL_Window* window = sdlkit::window();
    if (!window) {
        why = "the game has no window";
        return false;
    }
    SDL_SetWindowSize(window, width, height);
    return true;
}

bool makeGameWindowFullScreen(std::string& why) {
    SDL_Window* window = sdlkit::window();
    if (!window) {
        why = "the game has no window";
        return false;
    }
    // What F11 does.
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return true;
}

void gameWindowSize(int& width, int& height) {
    // Without a window the caller gets 0 x 0.
    width = height = 0;
    SDL_Window* window = sdlkit::window();
    if (!window) return;
    SDL_PumpEvents();
    SDL_GL_GetDrawableSize(window, &width, &height);
}

int bareWindow(int width, int height) {
    SDL_Init(SDL_INIT_VIDEO);
    // SDL reads these when it creates the window and context, so they must be set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL);
    SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!c) return 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
    // Waits until the driver has finished, so the time printed includes its work.
    glFinish();
    std::printf("%.1f %ld\n", msSinceProcessStart(), peakMemoryKb());
    std::fflush(stdout);
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

}  // namespace benchos
