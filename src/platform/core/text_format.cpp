#include "platform/core/text_format.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace {

// The caller's buffer: only what fits is written (room kept for the
// terminating zero), the whole length is counted.
struct Sink {
    char* out;
    std::size_t cap;
    std::size_t len = 0;

    // Bytes left from the current end, the terminating zero's included.
    std::size_t room() const { return len < cap ? cap - len : 0; }

    void put(char c) { put(&c, 1); }
    void put(const char* s, std::size_t n) {
        const std::size_t r = room();
        if (r > 1) std::memcpy(out + len, s, n < r - 1 ? n : r - 1);
        len += n;
    }
    void repeat(char c, std::size_t n) {
        const std::size_t r = room();
        if (r > 1) std::memset(out + len, c, n < r - 1 ? n : r - 1);
        len += n;
    }
    // One conversion by the C library, written straight into what is left.
    template <typename T>
    void print(const char* directive, T value) {
        const std::size_t r = room();
        const int n = std::snprintf(r > 0 ? out + len : nullptr, r, directive, value);
        if (n > 0) len += static_cast<std::size_t>(n);
    }
    // A plain "%d", as the C library writes it, without a call into it: the
    // ruler's labels print one each, dozens a frame.
    void decimal(int value) {
        char digits[12];
        int n = 0;
        // Through unsigned, so INT_MIN has a magnitude.
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[sizeof digits - 1 - n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) digits[sizeof digits - 1 - n++] = '-';
        put(digits + sizeof digits - n, static_cast<std::size_t>(n));
    }
    void finish() {
        if (cap == 0) return;
        out[len < cap ? len : cap - 1] = '\0';
    }
};

// The exact decimal expansion of a double never has more fraction digits.
constexpr int kMaxExactFractionDigits = 1074;

// Fixed-point digits of |v| with min(precision, kMaxExactFractionDigits)
// fraction digits, an exact half rounded away from zero. Returns the length
// written into buf, which holds kFixedDigitsBytes.
constexpr std::size_t kFixedDigitsBytes = 1600;  // 309 integer digits, the point, 1100 more
std::size_t fixedDigits(char* buf, double v, int precision) {
    const double mag = std::fabs(v);
    if (precision > kMaxExactFractionDigits) precision = kMaxExactFractionDigits;
    // glibc prints the exact decimal expansion of the binary value, so a tie is
    // visible as "5" followed only by zeros after the last kept digit.
    static thread_local char wide[kFixedDigitsBytes];
    bool tie = false;
    if (precision < kMaxExactFractionDigits) {
        std::snprintf(wide, sizeof wide, "%.*f", precision + 25, mag);
        const char* rest = std::strchr(wide, '.') + 1 + precision;
        if (rest[0] == '5' && std::strspn(rest + 1, "0") == 24) {
            // Only a candidate: confirm with the full expansion.
            std::snprintf(wide, sizeof wide, "%.*f", kMaxExactFractionDigits + 26, mag);
            rest = std::strchr(wide, '.') + 1 + precision;
            tie = rest[0] == '5' && rest[1 + std::strspn(rest + 1, "0")] == '\0';
        }
    }
    if (!tie) {
        const int n = std::snprintf(buf, kFixedDigitsBytes, "%.*f", precision, mag);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    // Truncate after the kept digits, then add one unit in the last place.
    const char* dot = std::strchr(wide, '.');
    const std::size_t keep =
        static_cast<std::size_t>(dot - wide) + (precision > 0 ? 1 + precision : 0);
    char digits[kFixedDigitsBytes];
    digits[0] = '0';
    std::memcpy(digits + 1, wide, keep);
    const std::size_t len = keep + 1;
    for (std::size_t i = len; i-- > 0;) {
        if (digits[i] == '.') continue;
        if (digits[i] == '9') {
            digits[i] = '0';
            continue;
        }
        ++digits[i];
        break;
    }
    const char* start = digits[0] == '0' ? digits + 1 : digits;
    const std::size_t outLen = len - static_cast<std::size_t>(start - digits);
    std::memcpy(buf, start, outLen);
    buf[outLen] = '\0';
    return outLen;
}

struct Flags {
    bool left = false, plus = false, space = false, zero = false, alt = false;
};

void emitFixed(Sink& sink, double v, int precision, const Flags& f, int width) {
    char digits[kFixedDigitsBytes];
    const std::size_t n = fixedDigits(digits, v, precision);
    // Digits past the exact expansion are zeros.
    const std::size_t extraZeros =
        precision > kMaxExactFractionDigits
            ? static_cast<std::size_t>(precision - kMaxExactFractionDigits)
            : 0;
    const bool point = f.alt && precision == 0;
    char sign = 0;
    if (std::signbit(v)) sign = '-';
    else if (f.plus) sign = '+';
    else if (f.space) sign = ' ';
    const std::size_t body = n + extraZeros + (point ? 1 : 0) + (sign ? 1 : 0);
    const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > body
                                ? static_cast<std::size_t>(width) - body
                                : 0;
    if (!f.left && !f.zero) sink.repeat(' ', pad);
    if (sign) sink.put(sign);
    if (!f.left && f.zero) sink.repeat('0', pad);
    sink.put(digits, n);
    sink.repeat('0', extraZeros);
    if (point) sink.put('.');
    if (f.left) sink.repeat(' ', pad);
}

// Digits of a width or precision, saturating instead of overflowing.
int readCount(const char*& p) {
    int v = 0;
    while (*p >= '0' && *p <= '9') {
        const int d = *p++ - '0';
        v = v > (INT_MAX - d) / 10 ? INT_MAX : v * 10 + d;
    }
    return v;
}

}  // namespace

int formatTextV(char* out, std::size_t cap, const char* format, va_list args) {
    Sink sink{out, cap};
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            sink.put(*p++);
            continue;
        }
        const char* specStart = p++;
        if (*p == '%') {
            sink.put('%');
            ++p;
            continue;
        }
        if (*p == 'd') {
            sink.decimal(va_arg(args, int));
            ++p;
            continue;
        }
        Flags f;
        for (;; ++p) {
            if (*p == '-') f.left = true;
            else if (*p == '+') f.plus = true;
            else if (*p == ' ') f.space = true;
            else if (*p == '0') f.zero = true;
            else if (*p == '#') f.alt = true;
            else break;
        }
        int width = -1;
        if (*p == '*') {
            width = va_arg(args, int);
            ++p;
            if (width < 0) {
                f.left = true;
                width = width == INT_MIN ? INT_MAX : -width;
            }
        } else if (*p >= '0' && *p <= '9') {
            width = readCount(p);
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precision = va_arg(args, int);   // negative: as if none were given
                ++p;
            } else {
                precision = readCount(p);
            }
        }
        if (precision < -1) precision = -1;
        width = width > kMaxFormatField ? kMaxFormatField : width;
        precision = precision > kMaxFormatField ? kMaxFormatField : precision;

        // Length modifier.
        char length[3] = {0, 0, 0};
        if (*p == 'h' || *p == 'l') {
            length[0] = *p++;
            if (*p == length[0]) length[1] = *p++;
        } else if (*p == 'z' || *p == 'j' || *p == 't' || *p == 'L') {
            length[0] = *p++;
        }
        const char conv = *p;
        if (conv == '\0') {
            sink.put(specStart, static_cast<std::size_t>(p - specStart));
            break;
        }
        ++p;

        // One conversion for the C library, width and precision as numbers.
        char directive[40];
        int sl = 0;
        directive[sl++] = '%';
        if (f.left) directive[sl++] = '-';
        if (f.plus) directive[sl++] = '+';
        if (f.space) directive[sl++] = ' ';
        if (f.zero) directive[sl++] = '0';
        if (f.alt) directive[sl++] = '#';
        if (width >= 0) sl += std::snprintf(directive + sl, sizeof directive - sl, "%d", width);
        if (precision >= 0) sl += std::snprintf(directive + sl, sizeof directive - sl, ".%d", precision);
        const bool integer = std::strchr("diuxXo", conv) != nullptr;
        const bool fixed = conv == 'f' || conv == 'F';   // printed from a double here
        if (integer && length[0] == 'L') {
            directive[sl++] = 'l';   // what glibc makes of %Ld
            directive[sl++] = 'l';
        } else if (!fixed) {
            for (int i = 0; length[i]; ++i) directive[sl++] = length[i];
        }
        directive[sl++] = conv;
        directive[sl] = '\0';

        // Each argument is taken at its real size.
        const char l0 = length[0], l1 = length[1];
        const bool ll = (l0 == 'l' && l1 == 'l') || l0 == 'L';
        switch (conv) {
        case 'd': case 'i':
            if (ll) sink.print(directive, va_arg(args, long long));
            else if (l0 == 'l') sink.print(directive, va_arg(args, long));
            else if (l0 == 'j') sink.print(directive, va_arg(args, std::intmax_t));
            else if (l0 == 'z') sink.print(directive, va_arg(args, std::make_signed_t<std::size_t>));
            else if (l0 == 't') sink.print(directive, va_arg(args, std::ptrdiff_t));
            else sink.print(directive, va_arg(args, int));
            break;
        case 'u': case 'x': case 'X': case 'o':
            if (ll) sink.print(directive, va_arg(args, unsigned long long));
            else if (l0 == 'l') sink.print(directive, va_arg(args, unsigned long));
            else if (l0 == 'j') sink.print(directive, va_arg(args, std::uintmax_t));
            else if (l0 == 'z') sink.print(directive, va_arg(args, std::size_t));
            else if (l0 == 't')
                sink.print(directive, va_arg(args, std::make_unsigned_t<std::ptrdiff_t>));
            else sink.print(directive, va_arg(args, unsigned int));
            break;
        case 'c':
            if (l0 == 'l') {
                // A wint_t narrower than int (Windows) arrives promoted to int.
                using Passed = std::conditional_t<(sizeof(std::wint_t) < sizeof(int)), int, std::wint_t>;
                sink.print(directive, static_cast<std::wint_t>(va_arg(args, Passed)));
            }
            else sink.print(directive, va_arg(args, int));
            break;
        case 'f': case 'F': {
            const double v = l0 == 'L' ? static_cast<double>(va_arg(args, long double))
                                       : va_arg(args, double);
            if (std::isfinite(v)) emitFixed(sink, v, precision < 0 ? 6 : precision, f, width);
            else sink.print(directive, v);
            break;
        }
        case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (l0 == 'L') sink.print(directive, va_arg(args, long double));
            else sink.print(directive, va_arg(args, double));
            break;
        case 's':
            if (l0 == 'l') {
                sink.print(directive, va_arg(args, const wchar_t*));
            } else {
                const char* s = va_arg(args, const char*);
                if (!s) s = "(null)";
                // With a precision, no byte past it is read: the text need not end.
                std::size_t len = 0;
                const std::size_t limit =
                    precision >= 0 ? static_cast<std::size_t>(precision) : SIZE_MAX;
                while (len < limit && s[len] != '\0') ++len;
                const std::size_t pad =
                    width > 0 && static_cast<std::size_t>(width) > len ? width - len : 0;
                if (!f.left) sink.repeat(' ', pad);
                sink.put(s, len);
                if (f.left) sink.repeat(' ', pad);
            }
            break;
        case 'p':
            sink.print(directive, va_arg(args, void*));
            break;
        case 'n':
            (void)va_arg(args, void*);  // never written: a format must not write memory
            break;
        default:
            sink.put(specStart, static_cast<std::size_t>(p - specStart));
            break;
        }
    }
    sink.finish();
    return sink.len > static_cast<std::size_t>(INT_MAX) ? -1 : static_cast<int>(sink.len);
}

int formatText(char* out, std::size_t cap, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = formatTextV(out, cap, format, args);
    va_end(args);
    return n;
}
