/*
 * Formats printf-style text into a caller's buffer, one conversion at a time. formatTextV walks
 * the format, parses flags, width, precision and length, and takes the matching argument;
 * fixed-point values go through emitFixed and fixedDigits, strings are padded here, and the other
 * conversions are handed to snprintf with a rebuilt directive. Output passes through a Sink, which
 * counts the full length even when the buffer is too small. Fixed-point has its own path because
 * exact halves must round away from zero.
 */
#include "platform/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct Sink {
    char* out;
    std::size_t cap;
    std::size_t len = 0;

    // One byte is always held back for the terminating zero, while len goes on counting. With cap
    // 4 and "abcdef", "abc" is stored, len ends at 6 and finish puts the zero at out[3].
    void put(char c) {
        if (cap > 0 && len + 1 < cap) out[len] = c;
        ++len;
    }
    void put(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) put(s[i]);
    }
    void finish() {
        if (cap == 0) return;
        out[len < cap ? len : cap - 1] = '\0';
    }
};

// Fixed-point digits of |v| with `precision` fraction digits, an exact half
// rounded away from zero. Returns the length written into buf.
std::size_t fixedDigits(char* buf, std::size_t cap, double v, int precision) {
    const double mag = std::fabs(v);
    // glibc prints the exact decimal expansion of the binary value, so a tie is
    // visible as "5" followed only by zeros after the last kept digit.
    static thread_local char wide[1600];
    // Asks for 25 digits beyond the kept ones: the deciding digit and 24 after it. For 2.5 at
    // precision 0, that is "2.5" followed by 24 zeros, a candidate for a tie.
    int n = std::snprintf(wide, sizeof wide, "%.*f", precision + 25, mag);
    bool tie = false;
    if (n > 0 && static_cast<std::size_t>(n) < sizeof wide) {
        const char* dot = std::strchr(wide, '.');
        const char* rest = dot + 1 + precision;
        if (rest[0] == '5' && std::strspn(rest + 1, "0") == 24) {
            // Only a candidate: confirm with the full expansion (at most 1074 digits).
            n = std::snprintf(wide, sizeof wide, "%.*f", 1100, mag);
            dot = std::strchr(wide, '.');
            rest = dot + 1 + precision;
            // A tie needs zeros right to the end of the full expansion. A value a hair above the
            // half can show 24 zeros first, and it rounds up without help.
            tie = rest[0] == '5' && rest[1 + std::strspn(rest + 1, "0")] == '\0';
        }
    }
    // Without a tie one neighbour is nearer, and the C library picks it. 0.15 at precision 1 gives
    // "0.1", since the stored double lies just below 0.15.
    if (!tie) return static_cast<std::size_t>(std::snprintf(buf, cap, "%.*f", precision, mag));

    // Truncate after the kept digits, then add one unit in the last place.
    const char* dot = std::strchr(wide, '.');
    // Counts the integer digits, plus the point and the fraction when there is one. At precision 0
    // the point is dropped too, so 2.5 keeps "2".
    std::size_t keep = static_cast<std::size_t>(dot - wide) + (precision > 0 ? 1 + precision : 0);
    char digits[1600];
    std::memcpy(digits + 1, wide, keep);
    // A spare leading zero gives a carry somewhere to go: 9.5 at precision 0 starts as "09" and
    // becomes "10".
    digits[0] = '0';
    std::size_t len = keep + 1;
    // Adds one from the right, stepping over the point; each 9 turns to 0 and carries on, and the
    // first other digit ends the loop. 0.125 at precision 2 goes from "00.12" to "00.13".
    for (std::size_t i = len; i-- > 0;) {
        if (digits[i] == '.') continue;
        if (digits[i] == '9') {
            digits[i] = '0';
            continue;
        }
        ++digits[i];
        break;
    }
    // Drops the spare zero if no carry reached it, so "00.13" comes out as "0.13" and "10" stays
    // whole.
    const char* start = digits[0] == '0' ? digits + 1 : digits;
    std::size_t outLen = len - static_cast<std::size_t>(start - digits);
    if (outLen + 1 > cap) outLen = cap > 0 ? cap - 1 : 0;
    std::memcpy(buf, start, outLen);
    if (cap > 0) buf[outLen] = '\0';
    return outLen;
}

void emitFixed(Sink& sink, double v, int precision, bool left, bool plus, bool space,
               bool zero, int width) {
    // Infinities and NaNs must not reach fixedDigits, which looks for a decimal point their text
    // does not have.
    if (std::isnan(v) || std::isinf(v)) {
        char tmp[16];
        int n = std::snprintf(tmp, sizeof tmp, "%f", v);
        sink.put(tmp, static_cast<std::size_t>(n));
        return;
    }
    char digits[1600];
    std::size_t n = fixedDigits(digits, sizeof digits, v, precision);
    char sign = 0;
    // signbit also sees the minus of negative zero, which v < 0 would miss. The sign is kept when
    // the digits round to nothing: -0.2 at precision 0 prints "-0", as printf does.
    if (std::signbit(v)) sign = '-';
    else if (plus) sign = '+';
    else if (space) sign = ' ';
    std::size_t body = n + (sign ? 1 : 0);
    std::size_t pad = width > 0 && static_cast<std::size_t>(width) > body
                          ? static_cast<std::size_t>(width) - body : 0;
    // Spaces go before the sign and zeros after it: -2.5 in width 6 with one decimal is "  -2.5"
    // or "-002.5". Left alignment overrides zero padding.
    if (!left && !zero) for (std::size_t i = 0; i < pad; ++i) sink.put(' ');
    if (sign) sink.put(sign);
    if (!left && zero) for (std::size_t i = 0; i < pad; ++i) sink.put('0');
    sink.put(digits, n);
    if (left) for (std::size_t i = 0; i < pad; ++i) sink.put(' ');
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
        // Remembered so that a directive that cannot be carried out is copied to the output as it
        // was written.
        const char* specStart = p++;
        if (*p == '%') {
            sink.put('%');
            ++p;
            continue;
        }
        bool left = false, plus = false, space = false, zero = false;
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '+') plus = true;
            else if (*p == ' ') space = true;
            else if (*p == '0') zero = true;
            else if (*p == '#') {}
            else break;
        }
        int width = -1;
        if (*p == '*') {
            width = va_arg(args, int);
            if (width < 0) { left = true; width = -width; }
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            // A point with no digits after it means precision 0, so "%.f" of 2.5 gives "3"; with
            // no point at all, precision stays -1 and the default applies.
            precision = 0;
            if (*p == '*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
            }
        }
        // Length modifier.
        char length[3] = {0, 0, 0};
        if (*p == 'h' || *p == 'l') {
            length[0] = *p++;
            if (*p == length[0]) length[1] = *p++;
        } else if (*p == 'z' || *p == 'j' || *p == 't' || *p == 'L') {
            length[0] = *p++;
        }
        const char conv = *p;
        // The format ended inside a directive. The loop must stop before the ++p below, which
        // would step past the terminating zero.
        if (conv == '\0') {
            sink.put(specStart, static_cast<std::size_t>(p - specStart));
            break;
        }
        ++p;

        // Rebuild a single-conversion format with the width and precision as numbers.
        char spec[32];
        int sl = 0;
        spec[sl++] = '%';
        if (left) spec[sl++] = '-';
        if (plus) spec[sl++] = '+';
        if (space) spec[sl++] = ' ';
        if (zero) spec[sl++] = '0';
        if (width >= 0) sl += std::snprintf(spec + sl, sizeof spec - sl, "%d", width);
        if (precision >= 0) sl += std::snprintf(spec + sl, sizeof spec - sl, ".%d", precision);
        for (int i = 0; length[i]; ++i) spec[sl++] = length[i];
        spec[sl++] = conv;
        spec[sl] = '\0';

        char tmp[512];
        int n = 0;
        switch (conv) {
        // Types shorter than int arrive promoted to int, so h and hh take an int as well; the
        // length kept in spec makes snprintf narrow it, and "%hhd" of 300 prints 44.
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
            if (length[0] == 'l' && length[1] == 'l') n = std::snprintf(tmp, sizeof tmp, spec, va_arg(args, long long));
            else if (length[0] == 'l' || length[0] == 'z' || length[0] == 'j' || length[0] == 't')
                n = std::snprintf(tmp, sizeof tmp, spec, va_arg(args, long));
            else n = std::snprintf(tmp, sizeof tmp, spec, va_arg(args, int));
            break;
        case 'f': case 'F': {
            const double v = length[0] == 'L' ? static_cast<double>(va_arg(args, long double))
                                              : va_arg(args, double);
            // A negative precision, given through '*' or left at -1, becomes the usual 6.
            emitFixed(sink, v, precision < 0 ? 6 : precision, left, plus, space, zero, width);
            continue;
        }
        case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            if (length[0] == 'L') n = std::snprintf(tmp, sizeof tmp, spec, va_arg(args, long double));
            else n = std::snprintf(tmp, sizeof tmp, spec, va_arg(args, double));
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s) s = "(null)";
            std::size_t len = std::strlen(s);
            if (precision >= 0 && static_cast<std::size_t>(precision) < len) len = static_cast<std::size_t>(precision);
            std::size_t pad = width > 0 && static_cast<std::size_t>(width) > len ? width - len : 0;
            if (!left) for (std::size_t i = 0; i < pad; ++i) sink.put(' ');
            sink.put(s, len);
            if (left) for (std::size_t i = 0; i < pad; ++i) sink.put(' ');
            continue;
        }
        case 'p':
            n = std::snprintf(tmp, sizeof tmp, spec, va_arg(args, void*));
            break;
        // The pointer is still taken from args, so that the conversions after it read their own
        // arguments.
        case 'n':
            (void)va_arg(args, int*);  // never written: a format must not write memory
            continue;
        default:
            sink.put(specStart, static_cast<std::size_t>(p - specStart));
            continue;
        }
        if (n > 0) sink.put(tmp, static_cast<std::size_t>(n) < sizeof tmp ? static_cast<std::size_t>(n) : sizeof tmp - 1);
    }
    sink.finish();
    // The length the whole text needed, so a result of cap or more tells the caller that it was
    // cut.
    return static_cast<int>(sink.len);
}

int formatText(char* out, std::size_t cap, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = formatTextV(out, cap, format, args);
    va_end(args);
    return n;
}
