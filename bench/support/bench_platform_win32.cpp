// The benchmark's system calls on Windows, and its bare window: Win32 and the
// backend's own WGL context, without the kit.
#include "bench_platform.h"

#include <windows.h>
#include <psapi.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "platform/backends/windows/windows_internal.h"

namespace benchos {

namespace {

// FILETIME holds a 64-bit count of ticks in two 32-bit halves, joined here through the union. Ten
// thousand ticks make a millisecond, so 25,000 ticks come out as 2.5.
double fileTimeMs(const FILETIME& t) {
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return static_cast<double>(v.QuadPart) / 10000.0;   // 100 ns units
}

}  // namespace

// Kernel and user time are summed over the threads of the process, so with several busy threads
// this can grow faster than the wall clock. It is 0 when the query fails.
double processCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    return fileTimeMs(kernel) + fileTimeMs(user);
}

// The peak is a high-water mark since the process started, so a reading also covers everything
// that ran before it. 0 stands for a failed query.
long peakMemoryKb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

// The system records the start to a tenth of a microsecond.
void markLaunch() {}

// Both times are on the system clock in UTC, so their difference is the age of the process.
// Doubles of this size still resolve about 0.002 ms, so subtracting after the conversion loses
// nothing that matters.
double msSinceProcessStart() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    GetSystemTimePreciseAsFileTime(&now);
    return fileTimeMs(now) - fileTimeMs(created);
}

void sleepSeconds(int seconds) { Sleep(static_cast<DWORD>(seconds) * 1000); }

// This changes the environment of the benchmark itself. Commands opened afterwards inherit it, so
// it has to be called before openCommand.
void setVariable(const char* name, const char* value) { _putenv_s(name, value); }

// For a program at C:\b\x.exe and the argument --y this gives ""C:\b\x.exe" --y". Once the outer
// pair is gone, the path still has its own quotes and may hold spaces.
std::string selfCommand(const std::string& arguments) {
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // cmd.exe drops the outer quotes of a command line that starts with one.
    return "\"\"" + std::string(self, n) + "\" " + arguments + "\"";
}

std::string quoted(const std::string& argument) { return "\"" + argument + "\""; }

std::FILE* openCommand(const std::string& command) { return _popen(command.c_str(), "r"); }
// _pclose waits for the command to end and returns its exit status, or -1 on failure.
int closeCommand(std::FILE* pipe) { return _pclose(pipe); }

bool makeScratchFolder(std::filesystem::path& out, std::string& why) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        why = "no temporary folder: " + ec.message();
        return false;
    }
    // create_directory returns false without an error when the folder exists, so one left by an
    // earlier process with the same id moves the search to the next number. An error moves it on
    // too, so an unwritable base is tried 1000 times before the call fails.
    for (unsigned i = 0; i < 1000; ++i) {
        const std::filesystem::path p =
            base / ("game_bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i));
        if (std::filesystem::create_directory(p, ec)) {
            out = p;
            return true;
        }
    }
    why = "cannot make a working folder in " + base.string();
    return false;
}

// Links need a privilege most accounts lack: DATA is copied (9 MB).
bool provideData(const std::filesystem::path& data, const std::filesystem::path& into, std::string& why) {
    std::error_code ec;
    // Without an overwrite option, a file already present in the target is an error.
    std::filesystem::copy(data, into, std::filesystem::copy_options::recursive, ec);
    if (ec) why = "cannot copy DATA into " + into.parent_path().string() + ": " + ec.message();
    return !ec;
}

bool canOpenWindows(std::string&) { return true; }

bool resizeGameWindow(int width, int height, std::string& why) {
    HWND window = winkit::window();
    if (window == nullptr) {
        why = "the game has no window";
        return false;
    }
    // The caller gives the size of the drawing area, and AdjustWindowRect adds the borders and
    // title bar of the window's present style. Left and top usually turn negative, so the outer
    // size is right minus left, not right alone.
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool makeGameWindowFullScreen(std::string& why) {
    HWND window = winkit::window();
    if (window == nullptr) {
        why = "the game has no window";
        return false;
    }
    // What F11 does: the key as the window receives it.
    SendMessageW(window, WM_KEYDOWN, VK_F11, 1);
    // The last argument carries a repeat count of 1 with the two top bits set, as a real key
    // release does. SendMessageW returns after the window has handled the message.
    SendMessageW(window, WM_KEYUP, VK_F11, 0xC0000001);
    return true;
}

// Gives the drawing area without the frame, the same measure resizeGameWindow takes. Both values
// are 0 when there is no window or the query fails.
void gameWindowSize(int& width, int& height) {
    width = height = 0;
    HWND window = winkit::window();
    RECT client{};
    if (window == nullptr || !GetClientRect(window, &client)) return;
    width = client.right - client.left;
    height = client.bottom - client.top;
}

int bareWindow(int width, int height) {
    WNDCLASSW wc{};
    // The window keeps one device context for its whole life, so the pixel format and the GL
    // context stay tied to the same one.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"game_bench bare window";
    RegisterClassW(&wc);
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowW(wc.lpszClassName, L"bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, wc.hInstance, nullptr);
    if (window == nullptr) return 1;
    // The OpenGL 3.3 core context exactly as the game's backend makes it.
    winkit::GlContext context;
    std::string why;
    if (!winkit::createGlContext(window, context, why)) return 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers(context.dc);
    // Waits until the clear and the swap have been carried out, so the time printed next includes
    // them.
    glFinish();
    // Time and memory are taken before the teardown, so closing the window is not part of the
    // figures.
    std::printf("%.1f %ld\n", msSinceProcessStart(), peakMemoryKb());
    std::fflush(stdout);
    winkit::destroyGlContext(window, context);
    DestroyWindow(window);
    return 0;
}

}  // namespace benchos
