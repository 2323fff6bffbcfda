/*
 * Appends numbers and strings in JSON form to a string owned by the caller. jsonDouble passes
 * whole values to jsonInt and uses snprintf only for the rest.
 */
#include "trace_json.h"

#include <cmath>
#include <cstdio>

void jsonDouble(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    // Whole numbers (counters, pixel positions, most fields) skip printf.
    if (v == static_cast<double>(static_cast<long long>(v)) && v > -1e15 && v < 1e15 &&
        !(v == 0.0 && std::signbit(v))) {
        jsonInt(out, static_cast<long long>(v));
        return;
    }
    // Seventeen significant digits with sign, point and exponent need at most 24 characters, so 32
    // is enough.
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.17g", v);
    out.append(buffer, static_cast<std::size_t>(n));
}

void jsonInt(std::string& out, long long v) {
    // Most of a trace is small integers; this is much cheaper than printf.
    char buffer[24];
    // Digits are produced last first, so they are written backwards from the end of the buffer.
    char* p = buffer + sizeof buffer;
    // Negated as unsigned, since the smallest long long has no positive counterpart.
    unsigned long long magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v)
                                         : static_cast<unsigned long long>(v);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0) *--p = '-';
    out.append(p, static_cast<std::size_t>(buffer + sizeof buffer - p));
}

void jsonString(std::string& out, const char* text, std::size_t length) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}
