/*
 * Builds the small pieces of text that JSON and HTML are put together from: escaped strings,
 * numbers, unpadded base64 and UTC dates, plus a check of day strings. The functions share no
 * mutable state, so they can be called in any order. The two date writers go through one helper
 * that splits a microsecond count into calendar fields.
 */
#include "text_out.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace board {

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    // Unsigned, so bytes of 0x80 and up fail the c < 0x20 test below and UTF-8 passes through
    // unchanged; as signed char they would be negative and get escaped.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string jsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    // Plain digits where they are few (scores), the shortest exact form otherwise.
    char buf[64];
    double a = std::fabs(v);
    // 100000 comes out as "100000", where the plain overload would choose the shorter "1e+05";
    // 1e300 is outside the range and takes the exponent form.
    bool plain = v == 0 || (a >= 1e-6 && a < 1e16);
    auto r = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                   : std::to_chars(buf, buf + sizeof buf, v);
    if (r.ec != std::errc()) r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string htmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // One pass over the input, so the '&' of an entity just written is not escaped again.
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string scoreText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

std::string base64url(const std::vector<std::uint8_t>& bytes) {
    static const char* const digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t k = 0;
    for (; k + 2 < bytes.size(); k += 3) {
        std::uint32_t v = (bytes[k] << 16) | (bytes[k + 1] << 8) | bytes[k + 2];
        for (int s = 18; s >= 0; s -= 6) out += digits[(v >> s) & 63];
    }
    // One byte left gives two digits and two bytes give three, with no '=' after them: a lone 0xFF
    // becomes "_w".
    if (k + 1 == bytes.size()) {
        std::uint32_t v = bytes[k] << 16;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
    } else if (k + 2 == bytes.size()) {
        std::uint32_t v = (bytes[k] << 16) | (bytes[k + 1] << 8);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
    }
    return out;
}

namespace {
std::tm utc(std::int64_t micros) {
    std::time_t t = std::time_t(micros / 1000000);
    std::tm tm{};
    // Fills the local struct, not the static one that gmtime shares between threads.
    gmtime_r(&t, &tm);
    return tm;
}
}  // namespace

std::string utcDay(std::int64_t micros) {
    std::tm tm = utc(micros);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string utcTime(std::int64_t micros) {
    std::tm tm = utc(micros);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool isDay(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    // With the digits checked first, std::stoi below cannot throw.
    for (int k : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[k] < '0' || s[k] > '9') return false;
    int y = std::stoi(std::string(s.substr(0, 4))), m = std::stoi(std::string(s.substr(5, 2))),
        d = std::stoi(std::string(s.substr(8, 2)));
    if (y < 2000 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // 2024-02-29 passes as 29 <= 28 + 1; 2100-02-29 fails, since 2100 divides by 100 but not by
    // 400.
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace board
