// Plain decimal numbers ("-12.5", "3e-2") to float, correctly rounded, for the
// model parser. std::from_chars where the C++ library has it for floats; a
// C++ library without it (Emscripten's) takes the portable path, which reads
// the same numbers to the same floats.
#pragma once

namespace decimalfloat {

// The whole of [first, last) must be one number: an optional '-', digits with
// an optional '.', an optional exponent. False for anything else and for a
// value out of the float's range. (from_chars also reads "inf" and "nan",
// which the portable path refuses: callers take finite numbers only.)
bool parse(const char* first, const char* last, float& out);

// The portable path alone (the syntax checked here, the value from strtof in
// the "C" locale), so it can be held against from_chars where both exist.
bool parsePortable(const char* first, const char* last, float& out);

}  // namespace decimalfloat
