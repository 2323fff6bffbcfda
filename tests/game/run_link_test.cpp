// The link of a run: the browser page's address, #run= and the file in
// base64url, which gives the file's bytes back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/run_link.h"

namespace {

TEST(RunLink, Base64UrlAsTheStandardGivesIt) {
    const struct {
        // The last two cases reach the two digits that differ from plain base64: bytes fb ff split
        // into 62, 63 and 60, written "-_8". No case expects "=" padding.
        std::string in, out;
    } cases[] = {{"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
                 {"\xfb\xff", "-_8"}, {"\xff\xff\xfe", "___-"}};
    for (const auto& c : cases)
        EXPECT_EQ(base64Url(reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size()), c.out) << c.in;
}

// The golden runs are read where the native build finds them.
#ifdef KESTRAVON_GOLDEN_RUNS
std::vector<std::uint8_t> fromBase64Url(const std::string& text) {
    // Gives the 6-bit value of a character, or -1 outside the alphabet, which includes "=".
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '-' ? 62 : (c == '_' ? 63 : -1);
    };
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int d = digit(c);
        EXPECT_GE(d, 0) << "not base64url: " << c;
        // The low `count` bits of `bits` still wait for output; older ones shift out of the top
        // harmlessly, being unsigned. For "Zg", 25 and 32 make 1632 with count 12; shifting right
        // by 4 gives 102, "f", and the 4 bits left over are dropped.
        bits = (bits << 6) | static_cast<std::uint32_t>(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

const std::string kGolden = std::string(KESTRAVON_GOLDEN_RUNS) + "/four_stage_clear.krun";

TEST(RunLink, PlaysTheFileOnTheSitesPage) {
    std::ifstream in(kGolden, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty());
    // All three spellings of the site must lead to the same page address.
    for (const char* site : {"https://example.org/kestravon", "https://example.org/kestravon/",
                             "https://example.org/kestravon/index.html"}) {
        std::string link, why;
        ASSERT_TRUE(runLink(kGolden.c_str(), site, link, why)) << why;
        const std::string head = "https://example.org/kestravon/index.html#run=";
        // rfind from position 0 matches only a prefix. It has to stop the test here, since substr
        // below throws on a link shorter than `head`.
        ASSERT_EQ(link.rfind(head, 0), 0u) << link.substr(0, 80);
        EXPECT_EQ(fromBase64Url(link.substr(head.size())), bytes);
        // Every browser and server takes 8000 characters.
        EXPECT_LT(link.size(), 8000u);
    }
}

TEST(RunLink, RefusesWhatIsNoRunOrNoSite) {
    std::string link, why;
    EXPECT_FALSE(runLink(kGolden.c_str(), "", link, why));
    EXPECT_NE(why.find("--site"), std::string::npos) << why;
    // Wrong schemes, no scheme, a space, and a fragment or query of the site's own, where the link
    // puts its #run=.
    for (const char* site : {"ftp://example.org/", "javascript:alert(1)//", "example.org",
                             "https://example.org/a b", "https://example.org/#x", "https://e.org/?q=1"}) {
        EXPECT_FALSE(runLink(kGolden.c_str(), site, link, why)) << site;
    }
    // The site is a good one from here on, so the refusal must come from the file.
    EXPECT_FALSE(runLink(KESTRAVON_GOLDEN_RUNS "/no-such.krun", "https://example.org/", link, why));
    EXPECT_NE(why.find("no-such.krun"), std::string::npos) << why;
    // This source file stands in as one that exists but holds no run.
    EXPECT_FALSE(runLink(__FILE__, "https://example.org/", link, why));
    EXPECT_NE(why.find("not a run"), std::string::npos) << why;
}
#endif

}  // namespace
