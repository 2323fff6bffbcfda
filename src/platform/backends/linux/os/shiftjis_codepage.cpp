/*
 * Turns one CP932 character at a time into a Unicode code point through an iconv descriptor that
 * is opened on construction, reused by each decode and closed on destruction.
 */
#include "platform/core/shiftjis_codepage.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>

namespace {

iconv_t handle(void* state) { return static_cast<iconv_t>(state); }
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

// Naming the byte order keeps iconv from putting a byte order mark before the character.
CodePage932::CodePage932() : state_(iconv_open("UTF-32LE", "CP932")) {}

CodePage932::~CodePage932() {
    if (handle(state_) != kNoConverter) iconv_close(handle(state_));
}

char32_t CodePage932::decode(const unsigned char* bytes, std::size_t n) {
    // Without a converter only ASCII is known.
    if (handle(state_) == kNoConverter) return n == 1 && bytes[0] < 0x80 ? bytes[0] : 0xFFFD;
    // Returns the shared descriptor to its initial state, so an earlier failed decode cannot
    // affect this one.
    iconv(handle(state_), nullptr, nullptr, nullptr, nullptr);
    char inBuf[2];
    std::memcpy(inBuf, bytes, n);
    char outBuf[8];
    char* ip = inBuf;
    char* op = outBuf;
    std::size_t il = n, ol = sizeof outBuf;
    // One code point fills 4 of the 8 output bytes, leaving ol at 4; a lone lead byte fails as
    // incomplete input.
    if (iconv(handle(state_), &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0 || ol != 4)
        return 0xFFFD;
    std::uint32_t cp;
    std::memcpy(&cp, outBuf, 4);
    return static_cast<char32_t>(cp);
}
