// Key messages to the game's key codes, and pad buttons to keys: the tables
// of the Windows backend, checked without Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/backends/windows/key_codes.h"
#include "platform/kit.h"

namespace {

// lParam of a key message: repeat count 1, the scan code, the extended bit.
constexpr std::uint32_t keyMessage(unsigned scan, bool extended, bool keyUp = false) {
    return 1u | (scan << 16) | (extended ? 1u << 24 : 0u) | (keyUp ? 3u << 30 : 0u);
}

TEST(Win32KeyCodes, ScanCodeAndExtendedBitGiveTheDirectInputCode) {
    struct Case {
        unsigned scan;
        bool extended;
        int expected;
    };
    const Case cases[] = {
        {0x1C, false, kit::kKeyEnter},       {0x2A, false, kit::kKeyLeftShift},
        {0x2F, false, kit::kKeyV},           {0x36, false, kit::kKeyRightShift},
        {0x39, false, kit::kKeySpace},       {0x3B, false, kit::kKeyF1},
        {0x01, false, kit::kKeyEscape},      {0x1C, true, 0x9C},   // keypad Enter
        {0x1D, true, 0x9D},                  {0x38, true, 0xB8},   // right Ctrl, right Alt
        {0x48, true, 0xC8},                  {0x50, true, 0xD0},   // arrow up, arrow down
        {0x47, false, 0x47},                 {0x47, true, 0xC7},   // keypad 7, Home
        {0x45, true, 0x45},                  {0x45, false, 0xC5},  // Num Lock, Pause
        {0x5B, true, 0xDB},                  {0x7D, false, 0x7D},  // left Windows, yen
        {0x00, false, 0},                    {0x00, true, 0},      // no scan code
    };
    for (const Case& c : cases) {
        EXPECT_EQ(winkit::keyCodeFromMessage(keyMessage(c.scan, c.extended)), c.expected)
            << std::hex << c.scan << (c.extended ? " extended" : "");
        // The repeat count, context and transition bits change nothing.
        EXPECT_EQ(winkit::keyCodeFromMessage(keyMessage(c.scan, c.extended, true) | 0x2000FFFFu),
                  c.expected);
    }
}

TEST(Win32KeyCodes, PadButtonsPressTheGameKeys) {
    struct Case {
        std::uint16_t button;
        int key;
    };
    // XInput's bits: A 0x1000, B 0x2000, Y 0x8000, Start 0x0010, Back 0x0020.
    const Case expected[] = {{0x1000, kit::kKeySpace},
                             {0x0010, kit::kKeyEnter},
                             {0x2000, kit::kKeyLeftShift},
                             {0x8000, kit::kKeyV},
                             {0x0020, kit::kKeyF1}};
    ASSERT_EQ(std::size(pads::kButtonKeys), std::size(expected));
    std::set<std::uint16_t> buttons;
    for (const Case& c : expected) {
        int found = 0;
        for (const pads::ButtonKey& mapping : pads::kButtonKeys)
            if (winkit::xinputButton(mapping.button) == c.button) found = mapping.scanCode;
        EXPECT_EQ(found, c.key) << std::hex << c.button;
        buttons.insert(c.button);
    }
    EXPECT_EQ(buttons.size(), std::size(expected));
}

}  // namespace
