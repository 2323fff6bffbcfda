// Shift-JIS (code page 932) to Unicode, for the window title, glyph lookup and
// the test traces. The 65,536-entry table is built once from the system's
// own decoder (shiftjis_codepage.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes one character at s (n bytes available). Returns the code point and
// sets *used to the bytes consumed (1 or 2). Undecodable bytes give U+FFFD.
char32_t decodeShiftJis(const unsigned char* s, std::size_t n, std::size_t* used);

std::string shiftJisToUtf8(const char* text);
std::u32string shiftJisToUtf32(const char* text);
