#include "platform/core/shiftjis_codepage.h"

#include <windows.h>

// The code page needs no state: Windows has it built in.
CodePage932::CodePage932() = default;
CodePage932::~CodePage932() = default;

char32_t CodePage932::decode(const unsigned char* bytes, std::size_t n) {
    constexpr UINT kShiftJis = 932;
    wchar_t wide[2];
    const int count = MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                          static_cast<int>(n), wide, 2);
    // Every CP932 character is one UTF-16 unit, inside the basic plane.
    return count == 1 ? static_cast<char32_t>(wide[0]) : U'\uFFFD';
}
