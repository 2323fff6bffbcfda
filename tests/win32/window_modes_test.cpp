// The window at any size and in full screen: the 1200 x 600 picture scaled
// into it between black bars, F11 and Alt+Enter switching, the pointer hidden
// in full screen, and captures that stay the game's own picture.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "win32_fixture.h"

#include "platform/gl/gl_api.h"

namespace {

SIZE clientSize() {
    RECT client{};
    GetClientRect(winkit::window(), &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

class WindowModes : public Win32KitTest {
protected:
    void TearDown() override {
        if (!(GetWindowLongW(winkit::window(), GWL_STYLE) & WS_CAPTION)) {
            postKey(WM_KEYDOWN, VK_F11, 0x57);
            postKey(WM_KEYUP, VK_F11, 0x57);
            kit::processMessages();
        }
        setClientSize(kScreenWidth, kScreenHeight);
        kit::presentFrame();
    }

    static void setClientSize(int width, int height) {
        HWND window = winkit::window();
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        kit::processMessages();
    }

    // Left half red, right half blue, a green box in the top-left corner.
    static void drawPattern() {
        kit::clearDrawScreen();
        kit::drawBox(0, 0, kScreenWidth / 2, kScreenHeight, kit::colourValue(255, 0, 0), 1);
        kit::drawBox(kScreenWidth / 2, 0, kScreenWidth, kScreenHeight, kit::colourValue(0, 0, 255), 1);
        kit::drawBox(0, 0, 100, 100, kit::colourValue(0, 255, 0), 1);
    }

    // One frame at the window's present size, shown as the game shows it;
    // returns what the window's back buffer holds, top row first.
    static std::vector<Rgb> showFrame(SIZE size) {
        kit::presentFrame();   // the frame that notices the size
        drawPattern();
        glkit::rendererPresent(size.cx, size.cy);
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(size.cx) * size.cy * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, size.cx, size.cy, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        std::vector<Rgb> top(static_cast<std::size_t>(size.cx) * size.cy);
        for (int y = 0; y < size.cy; ++y)
            for (int x = 0; x < size.cx; ++x) {
                const std::size_t i = (static_cast<std::size_t>(size.cy - 1 - y) * size.cx + x) * 4;
                top[static_cast<std::size_t>(y) * size.cx + x] = Rgb{raw[i], raw[i + 1], raw[i + 2]};
            }
        return top;
    }
};

bool looksLike(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

TEST_F(WindowModes, AResizedWindowShowsTheWholePictureBetweenBars) {
    setClientSize(1000, 700);
    const SIZE size = clientSize();
    ASSERT_EQ(size.cx, 1000);
    ASSERT_EQ(size.cy, 700);
    const std::vector<Rgb> px = showFrame(size);
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * size.cx + x]; };
    // 1000 x 500 in the middle, 100 pixels of black above and below.
    EXPECT_TRUE(looksLike(at(500, 50), kBlack));
    EXPECT_TRUE(looksLike(at(500, 650), kBlack));
    EXPECT_TRUE(looksLike(at(20, 120), kGreen));
    EXPECT_TRUE(looksLike(at(250, 400), kRed));
    EXPECT_TRUE(looksLike(at(750, 400), kBlue));
    EXPECT_TRUE(looksLike(at(999, 599), kBlue));
    // A capture is still the 1200 x 600 picture.
    const Capture c = capture();
    ASSERT_EQ(c.width, kScreenWidth);
    ASSERT_EQ(c.height, kScreenHeight);
    EXPECT_TRUE(looksLike(c.at(50, 50), kGreen));
    EXPECT_TRUE(looksLike(c.at(kScreenWidth - 1, kScreenHeight - 1), kBlue));
}

TEST_F(WindowModes, FullScreenTakesTheMonitorHidesThePointerAndComesBack) {
    HWND window = winkit::window();
    RECT before{};
    GetWindowRect(window, &before);

    // Alt+Enter: the Enter of the switch is not the game's.
    postKey(WM_SYSKEYDOWN, VK_MENU, 0x38);
    postKey(WM_SYSKEYDOWN, VK_RETURN, 0x1C);
    ASSERT_EQ(kit::processMessages(), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeyEnter), 0);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT now{};
    GetWindowRect(window, &now);
    EXPECT_TRUE(EqualRect(&now, &monitor.rcMonitor));
    EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    const SIZE full = clientSize();
    EXPECT_EQ(full.cx, monitor.rcMonitor.right - monitor.rcMonitor.left);
    EXPECT_EQ(full.cy, monitor.rcMonitor.bottom - monitor.rcMonitor.top);
    // No pointer over the picture.
    EXPECT_EQ(SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(GetCursor(), nullptr);

    postKey(WM_SYSKEYUP, VK_RETURN, 0x1C);
    postKey(WM_KEYUP, VK_MENU, 0x38);
    ASSERT_EQ(kit::processMessages(), 0);
    // Enter pressed on its own is the game's again.
    postKey(WM_KEYDOWN, VK_RETURN, 0x1C);
    ASSERT_EQ(kit::processMessages(), 0);
    EXPECT_EQ(kit::keyDown(kit::kKeyEnter), 1);
    postKey(WM_KEYUP, VK_RETURN, 0x1C);
    ASSERT_EQ(kit::processMessages(), 0);

    // The picture fills the monitor's height or width, centred.
    const std::vector<Rgb> px = showFrame(full);
    const int height = std::min(static_cast<int>(full.cy), static_cast<int>(full.cx) / 2);
    const int top = (full.cy - height) / 2, left = (full.cx - 2 * height) / 2;
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * full.cx + x]; };
    EXPECT_TRUE(looksLike(at(left + height / 2, top + height / 2), kRed));
    EXPECT_TRUE(looksLike(at(left + 3 * height / 2, top + height / 2), kBlue));
    if (top > 0) {
        EXPECT_TRUE(looksLike(at(full.cx / 2, top - 1), kBlack));
    }
    if (left > 0) {
        EXPECT_TRUE(looksLike(at(left - 1, full.cy / 2), kBlack));
    }
    const Capture c = capture();
    EXPECT_EQ(c.width, kScreenWidth);
    EXPECT_EQ(c.height, kScreenHeight);

    // F11 brings the window back where it was, with its frame.
    postKey(WM_KEYDOWN, VK_F11, 0x57);
    postKey(WM_KEYUP, VK_F11, 0x57);
    ASSERT_EQ(kit::processMessages(), 0);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);
    GetWindowRect(window, &now);
    EXPECT_TRUE(EqualRect(&now, &before));
    EXPECT_EQ(SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              FALSE);
}

// A held F11 repeats in the keyboard; only the first press switches.
TEST_F(WindowModes, KeyRepeatsDoNotSwitchBackAndForth) {
    HWND window = winkit::window();
    postKey(WM_KEYDOWN, VK_F11, 0x57);
    for (int i = 0; i < 3; ++i)
        PostMessageW(window, WM_KEYDOWN, VK_F11, keyLParam(0x57, false, false) | (1 << 30));
    ASSERT_EQ(kit::processMessages(), 0);
    EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    postKey(WM_KEYUP, VK_F11, 0x57);
    ASSERT_EQ(kit::processMessages(), 0);
}

}  // namespace
