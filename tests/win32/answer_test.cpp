// What the command line asks for (a run's link, the help) when the game has
// nowhere to print it, as when started from a shortcut: no standard output
// and no console to attach to. It shows in a message box; a link is put on
// the clipboard as well, since a box's text cannot be selected and pasted.
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "win32_fixture.h"

namespace {

struct Box {
    std::wstring title;
    std::wstring text;
};

std::wstring windowText(HWND window) {
    wchar_t text[4096];
    const int length = GetWindowTextW(window, text, 4096);
    return std::wstring(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Waits for a message box of this program, reads it and presses its OK.
Box readAndCloseBox() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        HWND found = nullptr;
        EnumWindows(
            [](HWND window, LPARAM out) -> BOOL {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                wchar_t kind[64];
                if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
                    GetClassNameW(window, kind, 64) > 0 && std::wstring(kind) == L"#32770") {
                    *reinterpret_cast<HWND*>(out) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found != nullptr) {
            Box box;
            box.title = windowText(found);
            // The box's text is its static control with text (the icon's has none).
            for (HWND child = GetWindow(found, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t kind[64];
                if (GetClassNameW(child, kind, 64) > 0 && std::wstring(kind) == L"Static" &&
                    !windowText(child).empty())
                    box.text = windowText(child);
            }
            PostMessageW(found, WM_COMMAND, IDOK, 0);
            return box;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Box{};
}

std::wstring clipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return L"(clipboard not opened)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
        if (const auto* at = static_cast<const wchar_t*>(GlobalLock(data)); at != nullptr) {
            text = at;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

TEST(CommandLineAnswer, WithNowhereToPrintItShowsInABoxAndALinkIsCopied) {
    struct Case {
        const char* text;
        int copyable;
        const wchar_t* shown;
        const wchar_t* clipboard;   // afterwards
    };
    const Case cases[] = {
        {"https://example.org/k/index.html#run=S1JVTg0KGgo", 1, L"https://example.org/k/index.html#run=S1JVTg0KGgo",
         L"https://example.org/k/index.html#run=S1JVTg0KGgo"},
        // The help is read, not pasted: what the player had copied stays.
        {"Usage: kestravon [--help]\n\nKeys:", 0, L"Usage: kestravon [--help]\n\nKeys:", L"what was there"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(winkit::putOnClipboard(L"what was there"));
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
        std::future<Box> box = std::async(std::launch::async, readAndCloseBox);
        const int answered = kit::answerPlayer(c.text, c.copyable);
        SetStdHandle(STD_OUTPUT_HANDLE, out);
        const Box shown = box.get();
        EXPECT_EQ(answered, 0) << c.text;
        EXPECT_EQ(shown.title, L"KESTRAVON") << c.text;
        EXPECT_EQ(shown.text.find(c.shown), 0u) << c.text;
        EXPECT_EQ(shown.text.find(L"clipboard") != std::wstring::npos, c.copyable != 0) << c.text;
        EXPECT_EQ(clipboardText(), c.clipboard) << c.text;
    }
}

}  // namespace
