#include <gtest/gtest.h>

#include "platform/core/shiftjis.h"

TEST(ShiftJis, DecodesTheGameTexts) {
    struct Case {
        const char* sjis;
        const char* utf8;
    } cases[] = {
        {"KESTRAVON \x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1\x81\x46" "1.12",
         "KESTRAVON バージョン情報：1.12"},
        {"\x8b\x4c\x98\x5e\x8d\x58\x90\x56\x81\x49\x81\x49", "記録更新！！"},
        {"12.50\x81\x93\x83\x4e\x83\x8a\x83\x41", "12.50％クリア"},
        {"\x81\x9a", "★"},
        {"SCORE:1\x81\x7e" "3", "SCORE:1×3"},
        {"\xb1", "ｱ"},
        // Lead bytes 0xF0 to 0xFC: the user area and the IBM extensions of code page 932.
        {"\xf0\x40", "\xee\x80\x80"},   // U+E000
        {"\xfa\x40", "ⅰ"},
        {"\xfb\xfc", "髙"},
        {"\xfc\x4b" "A", "黑A"},
    };
    for (const Case& c : cases) EXPECT_EQ(shiftJisToUtf8(c.sjis), c.utf8);
}

TEST(ShiftJis, BrokenBytesBecomeReplacementCharacters) {
    EXPECT_EQ(shiftJisToUtf32("\x83"), std::u32string(1, U'\uFFFD'));
    EXPECT_EQ(shiftJisToUtf32("\x83\x20" "A"), (std::u32string{U'\uFFFD', U' ', U'A'}));
    // Bytes that are no character in code page 932, whichever system decodes.
    EXPECT_EQ(shiftJisToUtf32("\x80\xa0\xfd\xfe\xff"), std::u32string(5, U'\uFFFD'));
}
