/*
 * Checks the mapping between DirectInput key codes and SDL scancodes in both directions. A table
 * of known pairs pins down single keys, and loops over the codes 0 to 255 then check that no two
 * share a scancode and that each mapped one converts back to itself. Codes without a key give
 * SDL_SCANCODE_UNKNOWN, and scancodes without a code give 0.
 */
#include "platform/backends/linux/key_codes.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/kit.h"

namespace {

using sdlkit::sdlScancodeFor;

TEST(KeyMap, DirectInputCodesReachTheirKeys) {
    struct Case {
        int directInput;
        SDL_Scancode sdl;
    };
    // The game's keys first, then a spread over each block of the keyboard.
    const Case cases[] = {
        {kit::kKeyEnter, SDL_SCANCODE_RETURN},
        {kit::kKeyLeftShift, SDL_SCANCODE_LSHIFT},
        {kit::kKeyV, SDL_SCANCODE_V},
        {kit::kKeyRightShift, SDL_SCANCODE_RSHIFT},
        {kit::kKeySpace, SDL_SCANCODE_SPACE},
        {kit::kKeyF1, SDL_SCANCODE_F1},
        {kit::kKeyEscape, SDL_SCANCODE_ESCAPE},
        {2, SDL_SCANCODE_1},       {11, SDL_SCANCODE_0},     {14, SDL_SCANCODE_BACKSPACE},
        {15, SDL_SCANCODE_TAB},    {16, SDL_SCANCODE_Q},     {25, SDL_SCANCODE_P},
        {29, SDL_SCANCODE_LCTRL},  {30, SDL_SCANCODE_A},     {38, SDL_SCANCODE_L},
        {41, SDL_SCANCODE_GRAVE},  {44, SDL_SCANCODE_Z},     {50, SDL_SCANCODE_M},
        {53, SDL_SCANCODE_SLASH},  {56, SDL_SCANCODE_LALT},  {58, SDL_SCANCODE_CAPSLOCK},
        {68, SDL_SCANCODE_F10},    {87, SDL_SCANCODE_F11},   {88, SDL_SCANCODE_F12},
        {71, SDL_SCANCODE_KP_7},   {82, SDL_SCANCODE_KP_0},  {156, SDL_SCANCODE_KP_ENTER},
        {157, SDL_SCANCODE_RCTRL}, {184, SDL_SCANCODE_RALT}, {199, SDL_SCANCODE_HOME},
        {200, SDL_SCANCODE_UP},    {203, SDL_SCANCODE_LEFT}, {205, SDL_SCANCODE_RIGHT},
        {208, SDL_SCANCODE_DOWN},  {210, SDL_SCANCODE_INSERT}, {211, SDL_SCANCODE_DELETE},
        {112, SDL_SCANCODE_INTERNATIONAL2},  // kana
        {125, SDL_SCANCODE_INTERNATIONAL3},  // yen
    };
    for (const Case& c : cases) EXPECT_EQ(sdlScancodeFor(c.directInput), c.sdl) << c.directInput;
}

TEST(KeyMap, CodesWithoutAKeyAndOutOfRangeAreUnknown) {
    // The first four lie within 0 to 255 but have no key; the last three lie outside that range.
    for (int code : {0, 84, 85, 0xFF, 256, -1, 1000})
        EXPECT_EQ(sdlScancodeFor(code), SDL_SCANCODE_UNKNOWN) << code;
}

TEST(KeyMap, NoTwoCodesShareAKey) {
    std::set<int> seen;
    int mapped = 0;
    for (int code = 0; code < 256; ++code) {
        const SDL_Scancode sdl = sdlScancodeFor(code);
        if (sdl == SDL_SCANCODE_UNKNOWN) continue;
        ++mapped;
        // insert reports false when the scancode is already in the set. Two codes sharing one
        // scancode could not both survive the conversion back.
        EXPECT_TRUE(seen.insert(sdl).second) << "code " << code << " repeats SDL key " << sdl;
    }
    // The whole main block, function keys, keypad and navigation keys.
    EXPECT_GE(mapped, 100);
}

// Key events come back to the codes the game tests, and keys without a code
// come back as none.
TEST(KeyMap, SdlKeysMapBackToTheirCodes) {
    for (int code = 0; code < 256; ++code) {
        const SDL_Scancode sdl = sdlScancodeFor(code);
        if (sdl == SDL_SCANCODE_UNKNOWN) continue;
        EXPECT_EQ(sdlkit::directInputFor(sdl), code) << code;
    }
    // SDL_NUM_SCANCODES is one past the last scancode, so it tests the upper bound of the lookup.
    for (SDL_Scancode sdl : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_AUDIOPLAY, SDL_NUM_SCANCODES})
        EXPECT_EQ(sdlkit::directInputFor(sdl), 0) << sdl;
}

TEST(KeyMap, LettersFollowTheirRows) {
    // DirectInput numbers the letter keys row by row, left to right.
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int starts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; rows[r][i] != '\0'; ++i) {
            // SDL numbers its letters alphabetically, unlike DirectInput. For D, at index 2 of the
            // second row, the code is 0x1E + 2 = 0x20 and the scancode is SDL_SCANCODE_A + 3.
            const auto expected =
                static_cast<SDL_Scancode>(SDL_SCANCODE_A + (rows[r][i] - 'A'));
            EXPECT_EQ(sdlScancodeFor(starts[r] + i), expected) << rows[r][i];
        }
    }
}

}  // namespace
