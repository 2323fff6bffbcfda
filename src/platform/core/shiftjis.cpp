/*
 * Decodes code page 932 text through a table filled on first use, and re-encodes it as UTF-8 when
 * asked. Both string functions rest on decodeShiftJis, which reports the bytes it took so that the
 * caller can step on. A lead byte without a usable trail becomes U+FFFD and decoding carries on
 * after it.
 */
#include "platform/core/shiftjis.h"

#include <array>
#include <cstring>
#include <mutex>

#include "platform/core/shiftjis_codepage.h"

namespace {

bool isLeadByte(unsigned c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

struct Table {
    std::array<char32_t, 256> single{};
    std::array<char32_t, 65536> twoByte{};
};

const Table& table() {
    static Table t;
    // Concurrent first callers wait here until the table is full; after that it is only read.
    static std::once_flag once;
    std::call_once(once, [] {
        CodePage932 codePage;
        for (unsigned c = 0; c < 256; ++c) {
            const unsigned char b = static_cast<unsigned char>(c);
            // 0x80 is no character; Windows alone passes it through as U+0080.
            t.single[c] = isLeadByte(c) || c == 0x80 ? 0xFFFD : codePage.decode(&b, 1);
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLeadByte(lead)) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                               static_cast<unsigned char>(trail)};
                // The index is the two bytes side by side, so 0x82 0xA0 lands at 0x82A0.
                t.twoByte[lead << 8 | trail] = codePage.decode(pair, 2);
            }
        }
    });
    return t;
}

void appendUtf8(std::string& out, char32_t cp) {
    // Each trailing byte carries six bits: U+3042 takes the three-byte branch and comes out as E3
    // 81 82.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

char32_t decodeShiftJis(const unsigned char* s, std::size_t n, std::size_t* used) {
    const Table& t = table();
    if (n == 0) {
        *used = 0;
        return 0;
    }
    if (isLeadByte(s[0])) {
        // With no trail in 0x40 to 0xFC only the lead is consumed, so a newline after a stray lead
        // is still decoded on its own.
        if (n >= 2 && s[1] >= 0x40 && s[1] <= 0xFC) {
            *used = 2;
            return t.twoByte[static_cast<unsigned>(s[0]) << 8 | s[1]];
        }
        *used = 1;
        return 0xFFFD;
    }
    *used = 1;
    return t.single[s[0]];
}

std::u32string shiftJisToUtf32(const char* text) {
    std::u32string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t n = std::strlen(text);
    while (n > 0) {
        std::size_t used = 0;
        // At least one byte is used while n > 0, which is what ends the loop.
        out += decodeShiftJis(s, n, &used);
        s += used;
        n -= used;
    }
    return out;
}

std::string shiftJisToUtf8(const char* text) {
    std::string out;
    for (char32_t cp : shiftJisToUtf32(text)) appendUtf8(out, cp);
    return out;
}
