#include <gtest/gtest.h>

#include <string>

#include "platform/format.h"

namespace {

std::string fmt(const char* format, double v) {
    char buf[256];
    formatText(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

TEST(FormatText, FixedPointRoundsExactHalvesAwayFromZero) {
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
    formatText(buf, sizeof buf, "SCORE:%.0f+%.0f", 1234.5, 500.0);
    EXPECT_STREQ(buf, "SCORE:1235+500");
    formatText(buf, sizeof buf, "%d|%5d|%-3d|%s|%c|%x", -42, 7, 1, "ab", 'z', 255);
    EXPECT_STREQ(buf, "-42|    7|1  |ab|z|ff");
    formatText(buf, sizeof buf, "%%|%6.2f|%-7.1f|%+.0f", 3.14159, 2.25, 2.5);
    EXPECT_STREQ(buf, "%|  3.14|2.3    |+3");
}

TEST(FormatText, TruncatesToTheBufferAndReportsFullLength) {
    char buf[8];
    const int n = formatText(buf, sizeof buf, "%s", "0123456789");
    EXPECT_EQ(n, 10);
    EXPECT_STREQ(buf, "0123456");
    EXPECT_EQ(formatText(nullptr, 0, "%d", 12345), 5);
}
