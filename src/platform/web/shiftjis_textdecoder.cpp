#include "platform/shiftjis_codepage.h"

#include <emscripten.h>

// Emscripten's iconv knows plain Shift_JIS but not code page 932 (no NEC or
// IBM rows, no user area). The browser's own decoder (and node's) is the
// WHATWG Shift_JIS one, which is code page 932.
EM_JS(int, kv_open_shift_jis, (), {
    try {
        Module.kvShiftJis = new TextDecoder('shift_jis', {fatal: true});
        return 1;
    } catch (e) {
        return 0;
    }
});

// The one UTF-16 unit of the character, or -1.
EM_JS(int, kv_decode_shift_jis, (const unsigned char* bytes, int n), {
    try {
        const text = Module.kvShiftJis.decode(HEAPU8.subarray(bytes, bytes + n));
        return text.length == 1 ? text.charCodeAt(0) : -1;
    } catch (e) {
        return -1;
    }
});

CodePage932::CodePage932() : state_(kv_open_shift_jis() ? this : nullptr) {}
CodePage932::~CodePage932() = default;

char32_t CodePage932::decode(const unsigned char* bytes, std::size_t n) {
    // Without a decoder only ASCII is known.
    if (state_ == nullptr) return n == 1 && bytes[0] < 0x80 ? bytes[0] : 0xFFFD;
    const int unit = kv_decode_shift_jis(bytes, static_cast<int>(n));
    return unit < 0 ? U'\uFFFD' : static_cast<char32_t>(unit);
}
