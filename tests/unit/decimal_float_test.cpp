/*
 * Holds the portable decimal parser to std::from_chars as the reference. Each text goes through
 * both, and expectSame() compares whether it was accepted and which float came out, first for
 * hand-picked edge cases and then for 20000 generated numbers.
 */
#include "platform/assets/formats/decimal_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

// Bits rather than a float, so that 0 and -0 count as different. A refused text has bits 0 on both
// sides, whatever the parser left in its value.
struct Outcome {
    bool ok;
    std::uint32_t bits;
};

// The whole text must be used up: from_chars stops after "1.2" in "1.2.3", which therefore counts
// as refused.
Outcome fromChars(const std::string& text) {
    float value = 0.0f;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // Infinities and NaNs are refused by every caller.
    const bool ok = r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(value);
    return {ok, ok ? std::bit_cast<std::uint32_t>(value) : 0u};
}

Outcome portable(const std::string& text) {
    float value = 0.0f;
    const bool ok = decimalfloat::parsePortable(text.data(), text.data() + text.size(), value);
    return {ok, ok ? std::bit_cast<std::uint32_t>(value) : 0u};
}

void expectSame(const std::string& text) {
    const Outcome a = fromChars(text), b = portable(text);
    EXPECT_EQ(a.ok, b.ok) << '"' << text << '"';
    EXPECT_EQ(a.bits, b.bits) << '"' << text << '"';
}

// The browser build reads model numbers without from_chars; every number must
// come out as the same float, and everything else be refused alike.
TEST(DecimalFloat, PortablePathReadsAsFromChars) {
    const char* const cases[] = {
        "0", "-0", "1", "-1", "0.5", ".5", "-.5", "5.", "30.000", "-1234.5678", "1e3", "1E3",
        "1e+3", "1e-3", "2.5e-1", "0.1", "0.2", "0.3", "3.4028234e38", "-3.4028235e38",
        "1.17549435e-38", "16777217", "16777219", "0.333333343267", "123456789012345678901234567890",
        "0.000000000000000000000000000000000000000000001",
        // Not numbers, or not wholly.
        "", "-", ".", "-.", "e5", "1e", "1e+", "1.2.3", "1,5", " 1", "1 ", "0x10", "inf", "nan",
        "--1", "1-", "1e5.5", "4e38", "1e-50", "1e-39", "abc",
    };
    for (const char* text : cases) expectSame(text);
}

TEST(DecimalFloat, PortablePathReadsRandomNumbersAsFromChars) {
    // A fixed seed, so a failing text comes up again on the next run.
    std::mt19937 rng(20261217u);
    // The exponents reach past both ends of the float range, so some texts, such as 5e40, test
    // refusal too.
    std::uniform_int_distribution<int> digit(0, 9), length(1, 12), exponent(-45, 40), pick(0, 5);
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        if (pick(rng) == 0) text += '-';
        for (int i = length(rng); i > 0; --i) text += static_cast<char>('0' + digit(rng));
        if (pick(rng) != 0) {
            text += '.';
            for (int i = length(rng); i > 0; --i) text += static_cast<char>('0' + digit(rng));
        }
        // Two of the six picks add an exponent, giving texts like -407.25e-7; the sign comes with
        // one pick in six, the fraction with five.
        if (pick(rng) < 2) {
            text += 'e';
            text += std::to_string(exponent(rng));
        }
        expectSame(text);
    }
}

}  // namespace
