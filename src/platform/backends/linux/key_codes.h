// Keyboard scan codes as DirectInput numbers them (the codes the game tests)
// to SDL's scan codes and back. Both name physical key positions, so the map
// holds on every keyboard layout. Header only: the table is plain data,
// unit-tested without a window.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <array>
#include <cstddef>

namespace sdlkit {

namespace keymap_detail {

// One physical key under both numberings; both lookup tables are filled from these pairs, so the
// two directions cannot drift apart.
struct KeyPair {
    int directInput;
    SDL_Scancode sdl;
};

// Neither a DirectInput code nor an SDL code occurs twice here, which makes the mapping
// reversible; with a duplicate, the later row would overwrite the earlier one in one of the
// tables. Codes must stay within 1..255, because 0 is the reverse lookup's answer for no key. Many
// keys from 0x80 up are the second of a pair that shares its low seven bits: 0x1C is Return and
// 0x9C, which is 0x1C + 0x80, is the keypad Enter; likewise 0x48 is keypad 8 and 0xC8 is the Up
// arrow. Row order does not matter to the lookups.
inline constexpr KeyPair kKeyPairs[] = {
    {0x01, SDL_SCANCODE_ESCAPE},
    {0x02, SDL_SCANCODE_1},
    {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},
    {0x05, SDL_SCANCODE_4},
    {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},
    {0x08, SDL_SCANCODE_7},
    {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},
    {0x0B, SDL_SCANCODE_0},
    {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},
    {0x0E, SDL_SCANCODE_BACKSPACE},
    {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},
    {0x11, SDL_SCANCODE_W},
    {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},
    {0x14, SDL_SCANCODE_T},
    {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},
    {0x17, SDL_SCANCODE_I},
    {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},
    {0x1A, SDL_SCANCODE_LEFTBRACKET},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},
    {0x1D, SDL_SCANCODE_LCTRL},
    {0x1E, SDL_SCANCODE_A},
    {0x1F, SDL_SCANCODE_S},
    {0x20, SDL_SCANCODE_D},
    {0x21, SDL_SCANCODE_F},
    {0x22, SDL_SCANCODE_G},
    {0x23, SDL_SCANCODE_H},
    {0x24, SDL_SCANCODE_J},
    {0x25, SDL_SCANCODE_K},
    {0x26, SDL_SCANCODE_L},
    {0x27, SDL_SCANCODE_SEMICOLON},
    {0x28, SDL_SCANCODE_APOSTROPHE},
    {0x29, SDL_SCANCODE_GRAVE},
    {0x2A, SDL_SCANCODE_LSHIFT},
    {0x2B, SDL_SCANCODE_BACKSLASH},
    {0x2C, SDL_SCANCODE_Z},
    {0x2D, SDL_SCANCODE_X},
    {0x2E, SDL_SCANCODE_C},
    {0x2F, SDL_SCANCODE_V},
    {0x30, SDL_SCANCODE_B},
    {0x31, SDL_SCANCODE_N},
    {0x32, SDL_SCANCODE_M},
    {0x33, SDL_SCANCODE_COMMA},
    {0x34, SDL_SCANCODE_PERIOD},
    {0x35, SDL_SCANCODE_SLASH},
    {0x36, SDL_SCANCODE_RSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY},
    {0x38, SDL_SCANCODE_LALT},
    {0x39, SDL_SCANCODE_SPACE},
    {0x3A, SDL_SCANCODE_CAPSLOCK},
    {0x3B, SDL_SCANCODE_F1},
    {0x3C, SDL_SCANCODE_F2},
    {0x3D, SDL_SCANCODE_F3},
    {0x3E, SDL_SCANCODE_F4},
    {0x3F, SDL_SCANCODE_F5},
    {0x40, SDL_SCANCODE_F6},
    {0x41, SDL_SCANCODE_F7},
    {0x42, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9},
    {0x44, SDL_SCANCODE_F10},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x46, SDL_SCANCODE_SCROLLLOCK},
    {0x47, SDL_SCANCODE_KP_7},
    {0x48, SDL_SCANCODE_KP_8},
    {0x49, SDL_SCANCODE_KP_9},
    {0x4A, SDL_SCANCODE_KP_MINUS},
    {0x4B, SDL_SCANCODE_KP_4},
    {0x4C, SDL_SCANCODE_KP_5},
    {0x4D, SDL_SCANCODE_KP_6},
    {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_KP_1},
    {0x50, SDL_SCANCODE_KP_2},
    {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_KP_0},
    {0x53, SDL_SCANCODE_KP_PERIOD},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH},  // the extra key left of Z on ISO boards
    {0x57, SDL_SCANCODE_F11},
    {0x58, SDL_SCANCODE_F12},
    {0x64, SDL_SCANCODE_F13},
    {0x65, SDL_SCANCODE_F14},
    {0x66, SDL_SCANCODE_F15},
    {0x70, SDL_SCANCODE_INTERNATIONAL2},  // Japanese kana
    {0x73, SDL_SCANCODE_INTERNATIONAL1},  // Japanese ro / Brazilian /?
    {0x79, SDL_SCANCODE_INTERNATIONAL4},  // Japanese henkan (convert)
    {0x7B, SDL_SCANCODE_INTERNATIONAL5},  // Japanese muhenkan (no convert)
    {0x7D, SDL_SCANCODE_INTERNATIONAL3},  // Japanese yen
    {0x8D, SDL_SCANCODE_KP_EQUALS},
    {0x9C, SDL_SCANCODE_KP_ENTER},
    {0x9D, SDL_SCANCODE_RCTRL},
    {0xB5, SDL_SCANCODE_KP_DIVIDE},
    {0xB7, SDL_SCANCODE_PRINTSCREEN},
    {0xB8, SDL_SCANCODE_RALT},
    {0xC5, SDL_SCANCODE_PAUSE},
    {0xC7, SDL_SCANCODE_HOME},
    {0xC8, SDL_SCANCODE_UP},
    {0xC9, SDL_SCANCODE_PAGEUP},
    {0xCB, SDL_SCANCODE_LEFT},
    {0xCD, SDL_SCANCODE_RIGHT},
    {0xCF, SDL_SCANCODE_END},
    {0xD0, SDL_SCANCODE_DOWN},
    {0xD1, SDL_SCANCODE_PAGEDOWN},
    {0xD2, SDL_SCANCODE_INSERT},
    {0xD3, SDL_SCANCODE_DELETE},
    {0xDB, SDL_SCANCODE_LGUI},
    {0xDC, SDL_SCANCODE_RGUI},
    {0xDD, SDL_SCANCODE_APPLICATION},
};

// Spreads the pairs into an array indexed by DirectInput code, so a lookup is one read instead of
// a search. Row {0x1E, SDL_SCANCODE_A} puts SDL_SCANCODE_A into slot 30.
constexpr std::array<SDL_Scancode, 256> buildTable() {
    std::array<SDL_Scancode, 256> table{};
    // Gaps in the numbering, such as 0x54 and 0x55, keep this value because no pair overwrites
    // them.
    for (SDL_Scancode& code : table) code = SDL_SCANCODE_UNKNOWN;
    for (const KeyPair& pair : kKeyPairs) table[pair.directInput] = pair.sdl;
    return table;
}

// Being constexpr, the table is built during compilation, and a pair whose code lies outside the
// array stops the build instead of writing out of bounds.
inline constexpr std::array<SDL_Scancode, 256> kTable = buildTable();

// The same pairs indexed the other way: SDL_SCANCODE_A is 4 in SDL's numbering, so slot 4 receives
// 0x1E.
constexpr std::array<int, SDL_NUM_SCANCODES> buildReverseTable() {
    // The empty braces zero the array, and those zeros are what marks SDL keys without a pair;
    // dropping them would leave slots without a value.
    std::array<int, SDL_NUM_SCANCODES> table{};
    for (const KeyPair& pair : kKeyPairs) table[static_cast<std::size_t>(pair.sdl)] = pair.directInput;
    return table;
}

inline constexpr std::array<int, SDL_NUM_SCANCODES> kReverseTable = buildReverseTable();

}  // namespace keymap_detail

// SDL_SCANCODE_UNKNOWN for a code outside 0..255 or with no key behind it.
constexpr SDL_Scancode sdlScancodeFor(int directInputCode) {
    // The check comes before the cast to an unsigned index, where a negative code would turn into
    // a huge one. Codes 0 and 255 pass it and find no key in the table.
    if (directInputCode < 0 || directInputCode > 255) return SDL_SCANCODE_UNKNOWN;
    return keymap_detail::kTable[static_cast<std::size_t>(directInputCode)];
}

// 0 for a key the DirectInput numbering does not have.
constexpr int directInputFor(SDL_Scancode sdl) {
    // SDL_NUM_SCANCODES is the array's size and not a key, hence the exclusive upper bound. The
    // message pump acts on results above 0, so a key that ends up here is neither pressed nor
    // released in the game.
    if (sdl < 0 || sdl >= SDL_NUM_SCANCODES) return 0;
    // SDL_SCANCODE_UNKNOWN passes the range check and also yields 0, since no pair names it.
    return keymap_detail::kReverseTable[static_cast<std::size_t>(sdl)];
}

}  // namespace sdlkit
