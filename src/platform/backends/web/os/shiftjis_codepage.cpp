// The browser's own Shift_JIS decoder (TextDecoder, the encoding standard's
// Shift_JIS, which is code page 932), asked once for every code at once.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "platform/core/shiftjis_codepage.h"

namespace {

// A malloc'ed table of 65536 code points, single bytes at their own value and
// pairs at lead << 8 | trail; U+FFFD where a code decodes to anything but one
// character.
EM_JS(std::uint32_t*, kv_decode_cp932, (), {
    const table = _malloc(65536 * 4);
    const decoder = new TextDecoder("shift_jis");
    const one = (bytes) => {
        const text = decoder.decode(bytes);
        const cp = text.codePointAt(0);
        return text.length === (cp > 0xFFFF ? 2 : 1) ? cp : 0xFFFD;
    };
    for (let code = 0; code < 65536; ++code) {
        const lead = code >> 8, trail = code & 255;
        let cp = 0xFFFD;
        if (lead === 0) cp = one(new Uint8Array([trail]));
        else if (trail >= 0x40) cp = one(new Uint8Array([lead, trail]));
        HEAPU32[(table >> 2) + code] = cp;
    }
    return table;
});

}  // namespace

CodePage932::CodePage932() : state_(kv_decode_cp932()) {}

CodePage932::~CodePage932() { std::free(state_); }

char32_t CodePage932::decode(const unsigned char* bytes, std::size_t n) {
    const auto* table = static_cast<const std::uint32_t*>(state_);
    if (table == nullptr || n < 1 || n > 2) return 0xFFFD;
    const unsigned code = n == 1 ? bytes[0] : (unsigned{bytes[0]} << 8 | bytes[1]);
    return table[code];
}
