#include "platform/assets/formats/decimal_float.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace decimalfloat {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars' general format without "inf" and "nan", which the parser
// refuses anyway: strtof would also take hexadecimal, "+" and white space.
bool plainDecimal(const char* b, const char* e) {
    if (b != e && *b == '-') ++b;
    std::size_t digits = 0;
    for (; b != e && isDigit(*b); ++b) ++digits;
    if (b != e && *b == '.')
        for (++b; b != e && isDigit(*b); ++b) ++digits;
    if (digits == 0) return false;
    if (b != e && (*b == 'e' || *b == 'E')) {
        ++b;
        if (b != e && (*b == '+' || *b == '-')) ++b;
        if (b == e || !isDigit(*b)) return false;
        while (b != e && isDigit(*b)) ++b;
    }
    return b == e;
}

}  // namespace

bool parsePortable(const char* first, const char* last, float& out) {
    if (!plainDecimal(first, last)) return false;
    const std::string text(first, last);
    errno = 0;
    const float value = std::strtof(text.c_str(), nullptr);
    // Too large, or too small for any float but zero; a subnormal float is
    // a value like any other (strtof says ERANGE for it too).
    if (errno == ERANGE && (value == 0.0f || std::isinf(value))) return false;
    out = value;
    return true;
}

bool parse(const char* first, const char* last, float& out) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto result = std::from_chars(first, last, out);
    return result.ec == std::errc() && result.ptr == last;
#else
    return parsePortable(first, last, out);
#endif
}

}  // namespace decimalfloat
