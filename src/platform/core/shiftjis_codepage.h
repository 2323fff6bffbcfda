// The system's own CP932 decoder (iconv on Linux, MultiByteToWideChar on
// Windows, the browser's TextDecoder), asked once per code while shiftjis.cpp
// builds its table.
#pragma once

#include <cstddef>

class CodePage932 {
public:
    CodePage932();
    ~CodePage932();
    CodePage932(const CodePage932&) = delete;
    CodePage932& operator=(const CodePage932&) = delete;

    // One character of `n` (1 or 2) bytes; U+FFFD where the code page has none.
    char32_t decode(const unsigned char* bytes, std::size_t n);

private:
    void* state_ = nullptr;
};
