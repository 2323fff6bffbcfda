// printf-style formatting shared by on-screen text and the score board.
//
// glibc rounds an exact half to even ("%.0f" of 2.5 gives "2"); the game's
// numbers round an exact half away from zero everywhere ("3"), so fixed-point
// conversions with a precision are rounded here on the exact binary value.
// Everything else is passed to vsnprintf one conversion at a time.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/core/printf_checked.h"

// A field width or precision above this counts as this: no buffer of the game
// comes near it, and the C library takes seconds over a field of millions.
inline constexpr int kMaxFormatField = 4096;

// Writes at most cap bytes including the terminating zero; returns the length
// the full result would have (like snprintf), or -1 past INT_MAX. cap may be 0.
// Arguments are read at their real sizes (%zu a size_t, %jd an intmax_t).
int formatTextV(char* out, std::size_t cap, const char* format, va_list args);
int formatText(char* out, std::size_t cap, const char* format, ...)
    KESTRAVON_PRINTF(3, 4);
