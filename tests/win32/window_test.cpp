// The Windows window: title, size, icon, keys by scan code, the keys Windows
// would turn into a menu, focus, one copy at a time, closing.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "win32_fixture.h"

#include <GL/gl.h>
#include <GL/wglext.h>

namespace {

constexpr const char* kHelperVariable = "KESTRAVON_WIN32_TEST_HELPER";

// Every top-level window of this program, as Windows sends a session's end to
// each of them.
std::vector<HWND> ownTopLevelWindows() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId()) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Windows ends the session: asks every window, which must agree at once and
// play on, then tells them all from a thread of its own, as the system does.
// The run ends; no answer to the end may come back before the shutdown
// (after which the game's files are written), since Windows may end the
// process as soon as it has them all. With `inactive`, the game is asleep in
// its pause (another window has the focus) when the end comes. Exit 0 when
// all that held.
[[noreturn]] void endSessionAndSave(bool inactive) {
    for (HWND window : ownTopLevelWindows())
        if (SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != TRUE) std::_Exit(4);
    if (kit::processMessages() != 0) std::_Exit(5);   // asked only: the run goes on
    if (inactive) {
        PostMessageW(winkit::window(), WM_ACTIVATE, WA_ACTIVE, 0);
        if (kit::processMessages() != 0) std::_Exit(5);
        PostMessageW(winkit::window(), WM_ACTIVATE, WA_INACTIVE, 0);
    }
    std::atomic<bool> written{false};
    std::atomic<bool> answeredBeforeWritten{false};
    const std::vector<HWND> windows = ownTopLevelWindows();
    if (windows.size() < 2) std::_Exit(6);   // the game's and the one holding the session
    std::thread system([&] {
        for (HWND window : windows) {
            SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            if (!written) answeredBeforeWritten = true;
        }
    });
    int first = 0;
    for (int i = 0; i < 500 && first == 0; ++i) {
        first = kit::processMessages();
        if (first == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int second = kit::processMessages();
    const bool windowStays = IsWindow(winkit::window()) != FALSE;
    // The game writes its files, which takes a moment, then shuts the kit down.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    written = true;
    kit::shutdownKit();
    system.join();
    if (first != -1 || second != -1 || !windowStays) std::_Exit(7);
    if (answeredBeforeWritten) std::_Exit(8);
    std::_Exit(0);
}

// Another program cancels the logoff: the game agreed to end, is then told
// the session goes on, and plays on until it is closed. Exit 0 when it did.
[[noreturn]] void cancelledLogoffPlaysOn() {
    const std::vector<HWND> windows = ownTopLevelWindows();
    for (HWND window : windows)
        if (SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != TRUE) std::_Exit(4);
    std::thread system([&] {
        for (HWND window : windows) SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    });
    for (int i = 0; i < 30; ++i) {
        if (kit::processMessages() != 0 || kit::presentFrame() != 0) std::_Exit(5);
    }
    system.join();
    for (int i = 0; i < 5; ++i)
        if (kit::processMessages() != 0) std::_Exit(6);
    PostMessageW(winkit::window(), WM_CLOSE, 0, 0);
    const int closed = kit::processMessages();
    kit::shutdownKit();
    std::_Exit(closed == -1 ? 0 : 7);
}

// Helper modes of this program, run in a child process while the test
// process holds the kit:
//   second:     start the kit as the game does; exit 0 if refused, 1 if it started;
//   close:      (the test process has shut its kit down) start, have the window
//               closed, exit 0 if the next message pass says -1;
//   endsession, endsessioninactive: the same with Windows ending the session
//               instead of a close (endSessionAndSave);
//   cancelledlogoff: cancelledLogoffPlaysOn.
int runHelperIfAsked() {
    const char* mode = std::getenv(kHelperVariable);
    if (mode == nullptr) return 0;
    configureLikeTheGame();
    const int result = kit::initKit();
    if (std::strcmp(mode, "second") == 0) {
        if (result == 0) kit::shutdownKit();
        std::_Exit(result == 0 ? 1 : 0);
    }
    if (result != 0) std::_Exit(2);
    if (kit::processMessages() != 0) std::_Exit(3);
    if (std::strcmp(mode, "endsession") == 0) endSessionAndSave(false);
    if (std::strcmp(mode, "endsessioninactive") == 0) endSessionAndSave(true);
    if (std::strcmp(mode, "cancelledlogoff") == 0) cancelledLogoffPlaysOn();
    PostMessageW(winkit::window(), WM_CLOSE, 0, 0);
    const int first = kit::processMessages();
    const int second = kit::processMessages();
    const bool windowStays = IsWindow(winkit::window()) != FALSE;
    kit::shutdownKit();
    std::_Exit(first == -1 && second == -1 && windowStays ? 0 : 5);
}
[[maybe_unused]] const int helperRan = runHelperIfAsked();

// Runs this program in a helper mode and returns its exit code.
DWORD runHelper(const char* mode) {
    SetEnvironmentVariableA(kHelperVariable, mode);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
    const BOOL started = CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       nullptr, &startup, &process);
    SetEnvironmentVariableA(kHelperVariable, nullptr);
    if (!started) return 98;
    DWORD exitCode = 99;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, 97);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

using WindowTest = Win32KitTest;

TEST_F(WindowTest, TitleClassClientSizeAndIcon) {
    HWND window = winkit::window();
    ASSERT_NE(window, nullptr);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    EXPECT_STREQ(title, kWindowTitle);
    // The class is named after the title, as one copy per title is the rule.
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    EXPECT_STREQ(className, kWindowTitle);
    EXPECT_EQ(FindWindowW(kWindowTitle, kWindowTitle), window);

    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, kScreenWidth);
    EXPECT_EQ(client.bottom - client.top, kScreenHeight);
    // The player may resize and maximise it; the picture is scaled into it.
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_MAXIMIZEBOX);
    // An OpenGL window clips its siblings and children.
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              WS_CLIPSIBLINGS | WS_CLIPCHILDREN);

    // Resource 101 is in the program, large and small.
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101),
                                               IMAGE_ICON, 48, 48, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, 48);
    EXPECT_EQ(colour.bmHeight, 48);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    EXPECT_EQ(kit::setWindowIcon(kit::kWindowIcon + 1), -1);
}

TEST_F(WindowTest, KeysByScanCodeWhateverTheVirtualKey) {
    struct Case {
        WPARAM virtualKey;
        unsigned scan;
        bool extended;
        int code;
    };
    // The virtual key is what the layout makes of the key; the game goes by
    // position, so a French keyboard's A (scan 0x10) is still code 16. (Shift
    // is checked against the system's key state, which posted messages leave
    // alone; the end-to-end runs press it for real.)
    const Case cases[] = {
        {VK_RETURN, 0x1C, false, kit::kKeyEnter},   {VK_SPACE, 0x39, false, kit::kKeySpace},
        {'V', 0x2F, false, kit::kKeyV},             {VK_F1, 0x3B, false, kit::kKeyF1},
        {'A', 0x10, false, 0x10},
        {VK_RETURN, 0x1C, true, 0x9C},   // keypad Enter is not Enter
        {VK_UP, 0x48, true, 0xC8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        postKey(WM_KEYDOWN, c.virtualKey, c.scan, c.extended);
        ASSERT_EQ(pump(), 0);
        EXPECT_EQ(kit::keyDown(c.code), 1);
        if (c.extended) {
            EXPECT_EQ(kit::keyDown(c.code & 0x7F), 0);
        }
        postKey(WM_KEYUP, c.virtualKey, c.scan, c.extended);
        ASSERT_EQ(pump(), 0);
        EXPECT_EQ(kit::keyDown(c.code), 0);
    }
    // Two keys at once are two states: one let go again before the frame
    // took its messages reads down in that frame only, the held one on.
    postKey(WM_KEYDOWN, VK_SPACE, 0x39);
    postKey(WM_KEYDOWN, 'V', 0x2F);
    postKey(WM_KEYUP, VK_SPACE, 0x39);
    ASSERT_EQ(pump(), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeySpace), 1);
    EXPECT_EQ(kit::keyDown(kit::kKeyV), 1);
    ASSERT_EQ(pump(), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeySpace), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeyV), 1);
    postKey(WM_KEYUP, 'V', 0x2F);
    ASSERT_EQ(pump(), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeyV), 0);
    EXPECT_EQ(kit::keyDown(-1), 0);
    EXPECT_EQ(kit::keyDown(256), 0);
}

// A tap shorter than a frame: down and up both wait in the queue when the
// frame takes its messages; that frame reads the key down, and only that one.
TEST_F(WindowTest, KeyTappedBetweenTwoFramesReadsDownInExactlyOne) {
    const struct {
        WPARAM virtualKey;
        unsigned scan;
        int code;
    } cases[] = {{VK_RETURN, 0x1C, kit::kKeyEnter}, {VK_SPACE, 0x39, kit::kKeySpace}, {'V', 0x2F, kit::kKeyV}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        postKey(WM_KEYDOWN, c.virtualKey, c.scan);
        postKey(WM_KEYUP, c.virtualKey, c.scan);
        ASSERT_EQ(pump(), 0);
        EXPECT_EQ(kit::keyDown(c.code), 1);
        for (int frame = 1; frame <= 3; ++frame) {
            ASSERT_EQ(pump(), 0);
            EXPECT_EQ(kit::keyDown(c.code), 0) << frame << " frames on";
        }
    }
}

// Passed on to Windows, Alt or F10 would enter the menu loop, and the frame
// loop would hang inside processMessages until the player clicked somewhere.
TEST_F(WindowTest, AltAndF10NeitherOpenTheMenuNorStallTheLoop) {
    postKey(WM_SYSKEYDOWN, VK_F10, 0x44);
    postKey(WM_SYSKEYUP, VK_F10, 0x44);
    postKey(WM_SYSKEYDOWN, VK_MENU, 0x38);
    postKey(WM_SYSKEYUP, VK_MENU, 0x38);
    PostMessageW(winkit::window(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    // A watchdog breaks a menu loop if one opened, so the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 100 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!done.load()) PostMessageW(winkit::window(), WM_CANCELMODE, 0, 0);
    });
    const auto start = std::chrono::steady_clock::now();
    const int result = pump();
    const auto took = std::chrono::steady_clock::now() - start;
    done.store(true);
    watchdog.join();
    EXPECT_EQ(result, 0);
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &gui));
    EXPECT_FALSE(gui.flags & GUI_INMENUMODE);
    EXPECT_FALSE(gui.flags & GUI_SYSTEMMENUMODE);
    // Alt+key is still a key: Alt+Space holds Space.
    postKey(WM_SYSKEYDOWN, VK_SPACE, 0x39);
    ASSERT_EQ(pump(), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeySpace), 1);
    postKey(WM_SYSKEYUP, VK_SPACE, 0x39);
    ASSERT_EQ(pump(), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeySpace), 0);
}

TEST_F(WindowTest, LosingTheFocusReleasesEveryKey) {
    SetFocus(winkit::window());
    postKey(WM_KEYDOWN, VK_SPACE, 0x39);
    postKey(WM_KEYDOWN, VK_RETURN, 0x1C);
    ASSERT_EQ(pump(), 0);
    ASSERT_EQ(kit::keyDown(kit::kKeySpace), 1);
    // Another window of ours takes the focus: no key-up will ever come.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetFocus(other);
    DestroyWindow(other);
    // Whatever the window system made of that, the game is active again; its
    // next frame has every key up.
    PostMessageW(winkit::window(), WM_ACTIVATE, WA_ACTIVE, 0);
    SetFocus(winkit::window());
    ASSERT_EQ(pump(), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeySpace), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeyEnter), 0);
}

// Inactive, the game waits inside the message pass until it is active again.
TEST_F(WindowTest, WaitsWhileInactive) {
    HWND window = winkit::window();
    PostMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    ASSERT_EQ(pump(), 0);
    EXPECT_TRUE(winkit::frameTimerPeriodHeld());
    PostMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
    // The 1 ms timer period is the machine's, not only the game's: an
    // inactive game lets it go while it waits.
    std::atomic<bool> heldWhileWaiting{true};
    std::thread activator([window, &heldWhileWaiting] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        heldWhileWaiting = winkit::frameTimerPeriodHeld();
        PostMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    });
    const auto start = std::chrono::steady_clock::now();
    const int result = pump();
    const auto waited = std::chrono::steady_clock::now() - start;
    activator.join();
    EXPECT_EQ(result, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(350));
    EXPECT_FALSE(heldWhileWaiting);
    EXPECT_TRUE(winkit::frameTimerPeriodHeld()) << "not taken again once active";
}

TEST_F(WindowTest, ASecondCopyIsRefused) {
    EXPECT_EQ(runHelper("second"), 0u) << "the second copy started its kit";
}

TEST_F(WindowTest, PacedToSixtyFramesASecond) {
    // Twenty frames take a third of a second, however fast the swap is.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 21; ++i) ASSERT_EQ(kit::presentFrame(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 20 / 60.0 - 0.02);
}

TEST_F(WindowTest, FastFramesDoNotWaitForTheDisplaysRefresh) {
    // The interval as the driver holds it for the window's context.
    const auto interval = reinterpret_cast<PFNWGLGETSWAPINTERVALEXTPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetSwapIntervalEXT")));
    ASSERT_NE(interval, nullptr) << "no swap control to look at";
    ASSERT_EQ(kit::presentFrame(), 0);
    EXPECT_EQ(interval(), 1) << "normal frames wait for the refresh";
    struct NormalSpeedAfter {
        ~NormalSpeedAfter() { kit::setFrameSpeed(1); }
    } normalAfter;
    kit::setFrameSpeed(4);
    ASSERT_EQ(kit::presentFrame(), 0);
    EXPECT_EQ(interval(), 0) << "4x frames held to the display's rate";
    // Still paced: at four times the rate, twenty frames take a twelfth of a second.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 21; ++i) ASSERT_EQ(kit::presentFrame(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 20 / 240.0 - 0.01);
    kit::setFrameSpeed(1);
    ASSERT_EQ(kit::presentFrame(), 0);
    EXPECT_EQ(interval(), 1) << "back to the normal rate, the refresh is waited for again";
}

// The window closed, or Windows ending the session, ends the run at the next
// message pass; the window stays until the kit shuts down (after the save). A
// logoff another program cancels does not. In a copy of its own, with this
// one's kit shut down for the moment.
TEST(WindowEnd, CloseAndSessionEndEndTheRun) {
    kit::shutdownKit();
    EXPECT_EQ(runHelper("close"), 0u);
    EXPECT_EQ(runHelper("endsession"), 0u);
    EXPECT_EQ(runHelper("endsessioninactive"), 0u);
    EXPECT_EQ(runHelper("cancelledlogoff"), 0u);
    configureLikeTheGame();
    ASSERT_EQ(kit::initKit(), 0);
    kit::setDrawTarget(kit::kBackBuffer);
}

}  // namespace
