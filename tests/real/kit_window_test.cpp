// The real window under an X server (DISPLAY): title, size, one copy at a
// time, pacing, closing, focus and keys, seen from outside through X tools.
// GoogleTest before the X headers: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/backends/linux/linux_internal.h"
#include "platform/kit.h"

extern char** environ;

namespace {

// "KESTRAVON バージョン情報：1.12", as the game passes it: Shift-JIS.
constexpr const char* kWindowText =
    "KESTRAVON \x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1\x81\x46" "1.12";
constexpr const char* kWindowTitleUtf8 =
    "KESTRAVON \xe3\x83\x90\xe3\x83\xbc\xe3\x82\xb8\xe3\x83\xa7\xe3\x83\xb3\xe6\x83\x85\xe5\xa0\xb1"
    "\xef\xbc\x9a" "1.12";

constexpr const char* kHelperVariable = "KESTRAVON_KIT_TEST_HELPER";

void configureLikeTheGame() {
    kit::setGraphicsMode(1200, 600, 32, 60);
    kit::setLogFile(0);
    kit::setWindowText(kWindowText);
    kit::setWindowIcon(101);
    kit::ChangeWindowMode(1);
}

// Helper modes of this binary, run in a child process before any test:
//   second: try to start the kit while the test process holds it; exit 0 if
//           refused, 1 if it started;
//   hold:   start the kit, say "up" (or "refused") on stdout, then wait to be killed.
int runHelperIfAsked() {
    const char* mode = std::getenv(kHelperVariable);
    if (mode == nullptr) return 0;
    configureLikeTheGame();
    const int result = kit::initKit();
    if (std::strcmp(mode, "second") == 0) {
        if (result == 0) kit::shutdownKit();
        std::_Exit(result == kit::kAnotherCopy ? 0 : 1);
    }
    if (std::strcmp(mode, "hold") == 0) {
        std::printf(result == 0 ? "up\n" : "refused\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    std::_Exit(2);
}
[[maybe_unused]] const int helperRan = runHelperIfAsked();

int waitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A helper process; one still running when the test ends is killed.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;

    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& other) noexcept : pid(other.pid), out(other.out) {
        other.pid = -1;
        other.out = nullptr;
    }
    ~Child() {
        if (out != nullptr) std::fclose(out);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitExit(pid);
        }
    }
    // Kills it now and returns how it ended.
    int killNow() {
        kill(pid, SIGKILL);
        const int result = waitExit(pid);
        pid = -1;
        return result;
    }
    int wait() {
        const int result = waitExit(pid);
        pid = -1;
        return result;
    }
};

Child spawnHelper(const char* mode) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    setenv(kHelperVariable, mode, 1);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, nullptr};
    Child child;
    const int rc = posix_spawn(&child.pid, exe, &actions, nullptr, argv, environ);
    unsetenv(kHelperVariable);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        child.pid = -1;
        return child;
    }
    child.out = fdopen(pipeFds[0], "r");
    return child;
}

std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

unsigned long xWindowId() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlkit::window() == nullptr || !SDL_GetWindowWMInfo(sdlkit::window(), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

// Runs the frame loop's head (present, messages) for up to `seconds` or until
// done() holds. Returns false on time-out.
template <typename Done>
bool loopUntil(double seconds, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        kit::presentFrame();
        if (done()) return true;
    }
    return false;
}

// What a window manager sends when the user clicks the close button:
// a WM_DELETE_WINDOW client message, from another X connection.
bool sendWindowClose(unsigned long window) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) return false;
    auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto sendEvent = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(
        dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    bool sent = false;
    if (openDisplay && internAtom && sendEvent && flush && closeDisplay) {
        if (Display* display = openDisplay(nullptr)) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = internAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(internAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            sent = sendEvent(display, window, False, NoEventMask, &event) != 0;
            flush(display);
            closeDisplay(display);
        }
    }
    dlclose(x11);
    return sent;
}

class KitWindow : public ::testing::Test {
protected:
    void SetUp() override {
        configureLikeTheGame();
        ASSERT_EQ(kit::initKit(), 0) << "needs an X server in DISPLAY (" << SDL_GetError() << ")";
        window_ = xWindowId();
        ASSERT_NE(window_, 0u) << SDL_GetError() << " driver " << SDL_GetCurrentVideoDriver();
        // Let the window come up on the server.
        for (int i = 0; i < 5; ++i) {
            kit::presentFrame();
            kit::processMessages();
        }
    }
    void TearDown() override { kit::shutdownKit(); }

    std::string id() const { return std::to_string(window_); }

    unsigned long window_ = 0;
};

TEST_F(KitWindow, OpensTitledWindowWithDrawingAreaAndIcon) {
    const std::string name = runCommand("xprop -id " + id() + " _NET_WM_NAME");
    EXPECT_NE(name.find(std::string("\"") + kWindowTitleUtf8 + "\""), std::string::npos) << name;

    const std::string info = runCommand("xwininfo -id " + id());
    EXPECT_NE(info.find("Width: 1200\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 600\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;

    const std::string icon = runCommand("xprop -id " + id() + " _NET_WM_ICON | head -c 200");
    EXPECT_NE(icon.find("Icon (48 x 48)"), std::string::npos) << icon;

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdlkit::window(), &w, &h);
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 600);
}

// Depth belongs to the off-screen picture: a window without it is what lets
// a software rasteriser show the picture on its fast copy path.
TEST_F(KitWindow, ContextIsOpenGl33CoreDoubleBufferedWithoutWindowDepth) {
    int major = 0, minor = 0, profile = 0, depth = 0, doubleBuffer = 0;
    // SDL asks the framebuffer bound for drawing: the window's, not the picture's.
    GLint picture = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &picture);
    EXPECT_NE(picture, 0) << "the picture is drawn off screen";
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(doubleBuffer, 1);
    EXPECT_EQ(SDL_GL_GetCurrentContext() != nullptr, true);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(picture));
}

TEST_F(KitWindow, SecondCopyIsRefusedWhileTheFirstRuns) {
    Child child = spawnHelper("second");
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(child.wait(), 0) << "a second copy started beside the first";
}

TEST(KitInstance, ClaimIsFreedByShutdownAndByACrash) {
    // Another process holds the game: this one is refused.
    Child holder = spawnHelper("hold");
    ASSERT_GT(holder.pid, 0);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, holder.out), nullptr);
    ASSERT_STREQ(line, "up\n");
    configureLikeTheGame();
    EXPECT_EQ(kit::initKit(), kit::kAnotherCopy);
    EXPECT_NE(kit::presentFrame(), 0) << "a refused kit is not running";
    EXPECT_EQ(kit::processMessages(), -1);

    // The holder dies without shutting down: the claim goes with it.
    EXPECT_EQ(holder.killNow(), 128 + SIGKILL);
    ASSERT_EQ(kit::initKit(), 0);
    EXPECT_EQ(kit::presentFrame(), 0);

    // A regular shutdown frees it too, for this process and for others.
    EXPECT_EQ(kit::shutdownKit(), 0);
    EXPECT_NE(kit::presentFrame(), 0);
    Child again = spawnHelper("hold");
    ASSERT_GT(again.pid, 0);
    ASSERT_NE(std::fgets(line, sizeof line, again.out), nullptr);
    EXPECT_STREQ(line, "up\n");
}

TEST_F(KitWindow, PresentsSixtyFramesASecond) {
    kit::presentFrame();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; ++i) {
        ASSERT_EQ(kit::presentFrame(), 0);
        ASSERT_EQ(kit::processMessages(), 0);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("120 frames in %.3f s (%.1f frames a second)\n", seconds, 120.0 / seconds);
    EXPECT_GT(seconds, 1.6);
    EXPECT_LT(seconds, 3.0);
}

TEST_F(KitWindow, WindowManagerCloseEndsTheLoop) {
    EXPECT_EQ(kit::processMessages(), 0);
    ASSERT_TRUE(sendWindowClose(window_));
    EXPECT_TRUE(loopUntil(3.0, [] { return kit::processMessages() == -1; }));
    // It stays closed; the kit still runs until the game shuts it down.
    EXPECT_EQ(kit::processMessages(), -1);
    EXPECT_EQ(kit::presentFrame(), 0);
}

TEST_F(KitWindow, HeldKeyReadsAsDown) {
    runCommand("xdotool windowfocus --sync " + id());
    EXPECT_EQ(kit::keyDown(kit::kKeySpace), 0);
    runCommand("xdotool keydown space");
    EXPECT_TRUE(loopUntil(2.0, [] {
        kit::processMessages();
        return kit::keyDown(kit::kKeySpace) == 1;
    }));
    // Sampled as a level: still down on later frames, other keys up.
    for (int i = 0; i < 3; ++i) {
        kit::presentFrame();
        EXPECT_EQ(kit::processMessages(), 0);
        EXPECT_EQ(kit::keyDown(kit::kKeySpace), 1);
        EXPECT_EQ(kit::keyDown(kit::kKeyEnter), 0);
        EXPECT_EQ(kit::keyDown(kit::kKeyLeftShift), 0);
    }
    runCommand("xdotool keyup space");
    EXPECT_TRUE(loopUntil(2.0, [] {
        kit::processMessages();
        return kit::keyDown(kit::kKeySpace) == 0;
    }));

    runCommand("xdotool keydown F1 keydown Shift_R");
    EXPECT_TRUE(loopUntil(2.0, [] {
        kit::processMessages();
        return kit::keyDown(kit::kKeyF1) == 1 && kit::keyDown(kit::kKeyRightShift) == 1;
    }));
    runCommand("xdotool keyup F1 keyup Shift_R");
    EXPECT_TRUE(loopUntil(2.0, [] {
        kit::processMessages();
        return kit::keyDown(kit::kKeyF1) == 0 && kit::keyDown(kit::kKeyRightShift) == 0;
    }));
    EXPECT_EQ(kit::keyDown(-1), 0);
    EXPECT_EQ(kit::keyDown(999), 0);
}

// A tap shorter than a frame: both events reach the window before the next
// frame takes its messages, which then reads the key down, and only that frame.
TEST_F(KitWindow, KeyTappedBetweenTwoFramesReadsDownInExactlyOne) {
    runCommand("xdotool windowfocus --sync " + id());
    const struct {
        const char* name;
        int scanCode;
    } cases[] = {{"Return", kit::kKeyEnter}, {"space", kit::kKeySpace}, {"v", kit::kKeyV}};
    for (const auto& c : cases) {
        kit::presentFrame();
        ASSERT_EQ(kit::processMessages(), 0);
        ASSERT_EQ(kit::keyDown(c.scanCode), 0) << c.name;
        runCommand(std::string("xdotool keydown ") + c.name + " keyup " + c.name);
        // Both events are on their way before the next frame looks; the X
        // server hands them over well within this.
        SDL_Delay(300);
        kit::presentFrame();
        ASSERT_EQ(kit::processMessages(), 0);
        EXPECT_EQ(kit::keyDown(c.scanCode), 1) << c.name << ": the tap was lost";
        for (int frame = 0; frame < 3; ++frame) {
            kit::presentFrame();
            ASSERT_EQ(kit::processMessages(), 0);
            EXPECT_EQ(kit::keyDown(c.scanCode), 0) << c.name << " still down " << frame + 1 << " frames on";
        }
    }
}

TEST_F(KitWindow, WaitsWhileInactiveUntilFocusReturns) {
    runCommand("xdotool windowfocus --sync " + id());
    ASSERT_TRUE(loopUntil(2.0, [] {
        kit::processMessages();
        return SDL_GetKeyboardFocus() == sdlkit::window();
    }));
    // Focus to the root window, and back after 0.6 s from another process.
    runCommand("xdotool windowfocus --sync $(xwininfo -root | awk '/Window id/ {print $4}')");
    runCommand("(sleep 0.6; xdotool windowfocus " + id() + ") >/dev/null 2>&1 &");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kit::processMessages(), 0);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(waited, 0.4) << "the game went on while the window was inactive";
    EXPECT_LT(waited, 5.0);

    // Closing an inactive window ends the wait too.
    runCommand("xdotool windowfocus --sync $(xwininfo -root | awk '/Window id/ {print $4}')");
    ASSERT_TRUE(sendWindowClose(window_));
    EXPECT_EQ(kit::processMessages(), -1);
}

TEST(KitClock, DateTimeIsLocalTimeAndRandomStaysInRange) {
    DateTime now{};
    ASSERT_EQ(kit::readDateTime(&now), 0);
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_EQ(now.day, local.tm_mday);
    EXPECT_EQ(now.hour, local.tm_hour);
    EXPECT_NEAR(now.minute * 60 + now.second, local.tm_min * 60 + local.tm_sec, 1);
    EXPECT_EQ(kit::readDateTime(nullptr), -1);

    int seen[4] = {};
    for (int i = 0; i < 4000; ++i) {
        const int r = kit::randomInt(3);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 3);
        ++seen[r];
    }
    for (int count : seen) EXPECT_GT(count, 800);
}

TEST(KitClock, RandomIsSeededAtEachStart) {
    // Two starts a few milliseconds apart draw different courses.
    configureLikeTheGame();
    ASSERT_EQ(kit::initKit(), 0);
    int first[8];
    for (int& v : first) v = kit::randomInt(1000000);
    kit::shutdownKit();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(kit::initKit(), 0);
    int second[8];
    for (int& v : second) v = kit::randomInt(1000000);
    kit::shutdownKit();
    EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
}

}  // namespace
