/*
 * Checks a printf-style formatter for the text it writes and the length it returns, in buffers
 * that are ample, too short or absent. Expected results are partly literal strings and partly
 * built with the C library's own snprintf. Ordinary calls go straight to formatText, while formats
 * a compiler could reject go through a variadic wrapper that calls formatTextV. The last test runs
 * a table of callables, each given a buffer and its capacity, and checks length, guard byte and
 * contents in one loop. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/text_format.h"

namespace {

// Takes exactly one double, so the format must hold a single floating-point conversion. The result
// ends at the terminator, and anything past 255 characters would be cut.
std::string fmt(const char* format, double v) {
    char buf[256];
    formatText(buf, sizeof buf, format, v);
    return buf;
}

// Formats the compiler would refuse to check, as a hostile caller might pass.
int unchecked(char* out, std::size_t cap, const char* format, ...) {
    // The list has to be started and ended in this same function; formatTextV only consumes it in
    // between.
    va_list args;
    va_start(args, format);
    const int n = formatTextV(out, cap, format, args);
    va_end(args);
    return n;
}

}  // namespace

TEST(FormatText, FixedPointRoundsExactHalvesAwayFromZero) {
    // Rounding goes by the exact binary value, not the decimal as typed. 0.125 is a true tie at
    // two places and becomes 0.13, while 2.675 is stored slightly below its tie and becomes 2.67.
    // 0.49999999999999994 catches rounding done by adding 0.5, since that sum is already 1.0 in
    // double arithmetic.
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        {"%.0f", 2.5, "3"},       {"%.0f", 0.5, "1"},        {"%.0f", 2.4, "2"},
        {"%.0f", 3.5, "4"},       {"%.0f", -2.5, "-3"},      {"%.0f", 91500.0, "91500"},
        {"%.2f", 0.125, "0.13"},  {"%.2f", 0.375, "0.38"},   {"%.2f", 100.0, "100.00"},
        {"%.2f", 0.1, "0.10"},    {"%.2f", 99.995, "100.00"},{"%.0f", 1e15 + 0.5, "1000000000000001"},
        {"%.0f", 9.5, "10"},      {"%.2f", 2.675, "2.67"},   {"%.0f", 0.49999999999999994, "0"},
        {"%.0f", -0.4, "-0"},     {"%.1f", 0.25, "0.3"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmt(c.format, c.value), c.expected) << c.format << " " << c.value;
}

TEST(FormatText, OtherConversionsFollowPrintf) {
    char buf[128];
    // 1234.5 is an exact tie, so it gives 1235 where rounding half to even would give 1234.
    formatText(buf, sizeof buf, "SCORE:%.0f+%.0f", 1234.5, 500.0);
    EXPECT_STREQ(buf, "SCORE:1235+500");
    formatText(buf, sizeof buf, "%d|%5d|%-3d|%s|%c|%x", -42, 7, 1, "ab", 'z', 255);
    EXPECT_STREQ(buf, "-42|    7|1  |ab|z|ff");
    // The tie rule must also hold with flags and widths: 2.25 becomes 2.3 and is padded on the
    // right to seven characters, and %% takes no argument.
    formatText(buf, sizeof buf, "%%|%6.2f|%-7.1f|%+.0f", 3.14159, 2.25, 2.5);
    EXPECT_STREQ(buf, "%|  3.14|2.3    |+3");
}

// A plain "%d" is written without the C library; it must read as its "%d".
TEST(FormatText, PlainDecimalMatchesTheCLibrary) {
    const int values[] = {0, 7, -7, 10, 2700, -300, 99999, INT_MAX, INT_MIN, INT_MIN + 1};
    for (int v : values) {
        char expected[64], got[64];
        // Each value is also printed negated, except INT_MIN, whose negation does not fit an int;
        // 0 stands in for it.
        std::snprintf(expected, sizeof expected, "<%d|%d>", v, v == INT_MIN ? 0 : -v);
        formatText(got, sizeof got, "<%d|%d>", v, v == INT_MIN ? 0 : -v);
        EXPECT_STREQ(got, expected) << v;
        // Cut short: what fits is written, the whole length counted.
        for (std::size_t cap : {0, 1, 2, 4}) {
            // Both buffers start with the same filler, so comparing all eight bytes also shows a
            // write beyond the capacity. With 2700 and capacity 4, both must hold 270, a
            // terminator and then untouched filler.
            char small[8] = "xxxxxxx", reference[8] = "xxxxxxx";
            EXPECT_EQ(formatText(small, cap, "%d", v), std::snprintf(reference, cap, "%d", v)) << v;
            EXPECT_EQ(std::memcmp(small, reference, sizeof small), 0) << v << " into " << cap;
        }
    }
}

TEST(FormatText, TruncatesToTheBufferAndReportsFullLength) {
    char buf[8];
    // Eight bytes hold seven characters and the terminator, yet the result counts all ten.
    const int n = formatText(buf, sizeof buf, "%s", "0123456789");
    EXPECT_EQ(n, 10);
    EXPECT_STREQ(buf, "0123456");
    // A null buffer with capacity 0 is a pure length query.
    EXPECT_EQ(formatText(nullptr, 0, "%d", 12345), 5);
}

// The formatter at its limits: fields far wider than any buffer, the widest
// exact expansions, every argument size. Nothing may be written past the
// buffer (the sanitizer build watches), and the length is the full result's.
TEST(FormatText, LimitsWriteOnlyWhatFitsAndCountTheRest) {
    const std::string zeros1600(1600, '0');
    std::string maxDigits;   // DBL_MAX printed whole
    {
        char big[400];
        // The largest double has 309 digits before the point, so 400 bytes hold it whole.
        std::snprintf(big, sizeof big, "%.0f", 1.7976931348623157e308);
        maxDigits = big;
    }
    // 2^-1074 ends in ...625 after 1074 fraction digits: at 1073 digits it
    // is an exact half, which rounds up from the 2 to a 3.
    std::string tinyHalf;
    {
        char exact[1200];
        std::snprintf(exact, sizeof exact, "%.1074f", 4.9406564584124654e-324);
        // Dropping the final 5 leaves 1073 decimals, 1075 characters with the leading "0.", which
        // is the length the table expects.
        tinyHalf.assign(exact, std::strlen(exact) - 1);
        ASSERT_EQ(tinyHalf.back(), '2');
        tinyHalf.back() = '3';
    }
    struct Case {
        const char* name;
        std::size_t cap;
        std::function<int(char*, std::size_t)> format;
        std::string written;
        // Length of the complete result, which may exceed cap; -1 means it equals the size of
        // written. Where a huge width is followed by a bar, the field counts kMaxFormatField and
        // the bar adds one.
        int length;
    } cases[] = {
        {"precision past the old 1600-byte buffer", 2000,
         [](char* b, std::size_t n) { return formatText(b, n, "%.1600f", 1.0); },
         "1." + zeros1600, 1602},
        {"the same cut short", 16,
         [](char* b, std::size_t n) { return formatText(b, n, "%.1600f", 1.0); },
         "1.0000000000000", 1602},
        {"the largest double with 1600 decimals", 4000,
         [](char* b, std::size_t n) { return formatText(b, n, "%.1600f", -1.7976931348623157e308); },
         "-" + maxDigits + "." + zeros1600, static_cast<int>(maxDigits.size()) + 1602},
        {"exact half at the last exact digit", 1200,
         [](char* b, std::size_t n) { return formatText(b, n, "%.1073f", 4.9406564584124654e-324); },
         tinyHalf, 1075},
        {"no buffer at all", 0,
         [](char*, std::size_t n) { return formatText(nullptr, n, "%.1600f|%d", 1.0, 5); },
         "", 1604},
        {"width INT_MIN: left-justified, as wide as a field may be", 8,
         [](char* b, std::size_t n) { return unchecked(b, n, "%*d|", INT_MIN, 5); },
         "5      ", kMaxFormatField + 1},
        {"width too large for an int", 8,
         [](char* b, std::size_t n) { return unchecked(b, n, "%99999999999d|", 5); },
         "       ", kMaxFormatField + 1},
        {"zero padding on a huge field keeps the sign first", 8,
         [](char* b, std::size_t n) { return unchecked(b, n, "%0*d", INT_MAX, -5); },
         "-000000", kMaxFormatField},
        {"huge string width and precision", 8,
         [](char* b, std::size_t n) { return unchecked(b, n, "%*.*s|", INT_MIN, INT_MAX, "ab"); },
         "ab     ", kMaxFormatField + 1},
        {"string precision never reads past it", 16,
         [](char* b, std::size_t n) {
             // The array has no terminator, so only the precision of 3 stops the read.
             const char unterminated[3] = {'x', 'y', 'z'};
             return formatText(b, n, "[%.3s]", unterminated);
         },
         "[xyz]", 5},
        {"negative precision counts as none", 32,
         [](char* b, std::size_t n) { return formatText(b, n, "%.*f", -3, 2.5); },
         "2.500000", 8},
        {"size_t, intmax_t and ptrdiff_t at their extremes", 96,
         [](char* b, std::size_t n) {
             // The closing %d shows that the wider arguments before it were consumed at their
             // right size; a wrong size could garble the 7.
             return formatText(b, n, "%zu %jd %td %d", SIZE_MAX, INTMAX_MIN, PTRDIFF_MIN, 7);
         },
         std::to_string(SIZE_MAX) + " " + std::to_string(INTMAX_MIN) + " " +
             std::to_string(PTRDIFF_MIN) + " 7",
         -1},
        {"short, char and long double arguments", 64,
         [](char* b, std::size_t n) {
             // The char and short arguments arrive promoted to int, whereas the long double must
             // be fetched as its own type.
             return formatText(b, n, "%hhd %hu %Lf %lld %c", static_cast<signed char>(-1),
                               static_cast<unsigned short>(65535), 2.5L, LLONG_MIN, 'k');
         },
         "-1 65535 2.500000 " + std::to_string(LLONG_MIN) + " k", -1},
        {"not-a-number and infinity keep their field", 32,
         [](char* b, std::size_t n) { return formatText(b, n, "%6.2F|%-5f|", NAN, -INFINITY); },
         "   NAN|-inf |", 13},
        {"an alternative form keeps the point", 16,
         [](char* b, std::size_t n) { return formatText(b, n, "%#.0f %#x", 2.5, 255u); },
         "3. 0xff", 7},
        {"a format cut after its percent sign", 16,
         [](char* b, std::size_t n) { return unchecked(b, n, "%d%", 4); },
         "4%", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A guard byte after the buffer shows any write past it.
        std::vector<char> buffer(c.cap + 1, '#');
        // With capacity 0 the callable gets null, and the vector holds just the guard byte.
        const int length = c.format(c.cap ? buffer.data() : nullptr, c.cap);
        EXPECT_EQ(length, c.length >= 0 ? c.length : static_cast<int>(c.written.size()));
        EXPECT_EQ(buffer[c.cap], '#');
        // At capacity 0 no terminator is written, so reading the buffer as a string would run past
        // its end.
        if (c.cap > 0) {
            EXPECT_EQ(std::string(buffer.data()), c.written);
        }
    }
}
