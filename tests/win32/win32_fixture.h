// The Windows backend for real: the kit started as the game starts it (a
// Win32 window, WGL, GDI, XAudio2), pictures read back through the kit's own
// capture, window messages posted as Windows would send them.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backends/windows/windows_internal.h"
#include "platform/kit.h"

// "KESTRAVON バージョン情報：1.12" as the game passes it, and as Windows shows it.
inline constexpr const char* kWindowText =
    "KESTRAVON \x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1\x81\x46" "1.12";
inline constexpr const wchar_t* kWindowTitle =
    L"KESTRAVON \u30d0\u30fc\u30b8\u30e7\u30f3\u60c5\u5831\uff1a1.12";

constexpr int kScreenWidth = 1200;
constexpr int kScreenHeight = 600;

inline void configureLikeTheGame() {
    kit::setGraphicsMode(kScreenWidth, kScreenHeight, 32, 60);
    kit::setLogFile(0);
    kit::setWindowText(kWindowText);
    kit::setWindowIcon(101);
    kit::ChangeWindowMode(1);
}

struct Rgb {
    int r, g, b;
};

// A captured picture: 24-bit BMP bytes and the pixels they hold.
struct Capture {
    std::vector<std::uint8_t> file;
    int width = 0, height = 0;
    std::vector<Rgb> pixels;   // top row first

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline std::uint32_t littleEndian(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// lParam of a key message as the keyboard driver fills it.
inline LPARAM keyLParam(unsigned scan, bool extended, bool up, bool alt = false) {
    std::uint32_t v = 1u | (scan << 16);
    if (extended) v |= 1u << 24;
    if (alt) v |= 1u << 29;
    if (up) v |= 3u << 30;
    return static_cast<LPARAM>(v);
}

// A key message posted to the game's window as Windows would send it.
inline void postKey(UINT message, WPARAM virtualKey, unsigned scan, bool extended = false) {
    const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    const bool alt = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    ASSERT_TRUE(PostMessageW(winkit::window(), message, virtualKey, keyLParam(scan, extended, up, alt)));
}

// The kit is started once for the whole program: one window, as in the game.
class KitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        configureLikeTheGame();
        ASSERT_EQ(kit::initKit(), 0);
        kit::setDrawTarget(kit::kBackBuffer);
    }
    void TearDown() override { kit::shutdownKit(); }
};

class Win32KitTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(winkit::isRunning());
        kit::setBlendMode(kit::kBlendNone, 0);
        kit::setDepthTest(1);
        kit::setDepthWrite(1);
        kit::setCameraClip(10.0f, 20000.0f);
        kit::clearDrawScreen();
    }

    // Saves the draw target through SaveDrawScreen and reads the file back.
    static Capture capture(int x1 = 0, int y1 = 0, int x2 = kScreenWidth, int y2 = kScreenHeight) {
        static int serial = 0;
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%skestravon-capture-%lu-%d.bmp",
                      ::testing::TempDir().c_str(), GetCurrentProcessId(), ++serial);
        DeleteFileA(name);
        Capture c;
        EXPECT_EQ(kit::SaveDrawScreen(x1, y1, x2, y2, name, 0, 80, 1, -1), 0);
        std::FILE* f = std::fopen(name, "rb");
        if (f == nullptr) {
            ADD_FAILURE() << "no capture file " << name;
            return c;
        }
        std::uint8_t buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) c.file.insert(c.file.end(), buffer, buffer + n);
        std::fclose(f);
        DeleteFileA(name);
        if (c.file.size() < 54) {
            ADD_FAILURE() << "capture too short";
            return c;
        }
        c.width = static_cast<int>(littleEndian(c.file, 18, 4));
        c.height = static_cast<int>(littleEndian(c.file, 22, 4));
        const std::size_t stride = (static_cast<std::size_t>(c.width) * 3 + 3) & ~std::size_t{3};
        if (c.file.size() < 54 + stride * static_cast<std::size_t>(c.height)) {
            ADD_FAILURE() << "capture shorter than its pixels";
            c.width = c.height = 0;
            return c;
        }
        c.pixels.resize(static_cast<std::size_t>(c.width) * c.height);
        for (int y = 0; y < c.height; ++y) {
            const std::uint8_t* row = c.file.data() + 54 + stride * static_cast<std::size_t>(c.height - 1 - y);
            for (int x = 0; x < c.width; ++x)
                c.pixels[static_cast<std::size_t>(y) * c.width + x] =
                    Rgb{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
        }
        return c;
    }

    // Runs the message pass with messages already posted to the window.
    static int pump() { return kit::processMessages(); }
};
