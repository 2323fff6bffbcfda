#include "platform/assets/formats/file_read.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// Reads straight into `out`, sized once where the file's length is known; a
// file that grows meanwhile, or whose length cannot be told, is read on in
// larger steps up to the limit.
template <typename T>
bool readInto(const char* path, std::vector<T>& out, std::size_t& bytes, std::size_t limit) {
    out.clear();
    bytes = 0;
    if (!path) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    std::rewind(file);
    bool ok = !(length > 0 && static_cast<unsigned long>(length) > limit);
    std::size_t room = ok && length > 0 ? static_cast<std::size_t>(length) : 0;
    auto hold = [&out](std::size_t n) { out.resize((n + sizeof(T) - 1) / sizeof(T)); };
    auto at = [&out](std::size_t offset) { return reinterpret_cast<unsigned char*>(out.data()) + offset; };
    try {
        hold(room);
        while (ok) {
            if (bytes == room) {
                // Full: only a byte past the known end makes more room.
                unsigned char next = 0;
                if (std::fread(&next, 1, 1, file) != 1) break;
                if (bytes + 1 > limit) {
                    ok = false;
                    break;
                }
                room = std::min(limit, std::max<std::size_t>(room * 2, 65536));
                hold(room);
                *at(bytes++) = next;
                continue;
            }
            const std::size_t got = std::fread(at(bytes), 1, room - bytes, file);
            bytes += got;
            if (got == 0) break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;   // no memory for it: refused as a damaged file is
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (!ok) {
        out.clear();
        bytes = 0;
        return false;
    }
    hold(bytes);
    return true;
}

}  // namespace

bool readWholeFile(const char* path, std::vector<std::uint8_t>& out, std::size_t limit) {
    std::size_t bytes = 0;
    return readInto(path, out, bytes, limit);
}

bool readWholeFile(const char* path, std::vector<std::int16_t>& out, std::size_t& bytes, std::size_t limit) {
    return readInto(path, out, bytes, limit);
}
