#include "platform/formats/file_read.h"

#include <cstdio>

bool readWholeFile(const char* path, std::vector<std::uint8_t>& out, std::size_t limit) {
    out.clear();
    if (!path) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // Read in one allocation where the size is known; the loop below still
    // copes with a file that grows or shrinks meanwhile.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        if (length > 0 && static_cast<unsigned long>(length) <= limit)
            out.reserve(static_cast<std::size_t>(length));
        std::rewind(file);
    }
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    bool ok = true;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (out.size() + got > limit) {
            ok = false;
            break;
        }
        out.insert(out.end(), buffer, buffer + got);
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (!ok) out.clear();
    return ok;
}
