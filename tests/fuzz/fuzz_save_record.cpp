// Any file may sit where the save belongs: reading it, counting the start and
// writing it back must never crash, and must give exactly the file's first 240
// bytes (zero-filled when short) with the play count one higher.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "persist/persist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/kestravon-fuzz-save-XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    const std::string in = dir + "/in.sav";
    const std::string out = dir + "/out.sav";
    std::FILE* f = std::fopen(in.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::memset(&SaveRecord, 0, sizeof SaveRecord);
    readSaveRecord(in.c_str());
    raisePlayCount();
    writeSaveRecord(out.c_str());

    std::uint8_t expected[240] = {};
    std::memcpy(expected, data, size < 240 ? size : 240);
    std::uint32_t count;
    std::memcpy(&count, expected + 168, 4);
    count += 1;
    std::memcpy(expected + 168, &count, 4);

    std::uint8_t written[241];
    f = std::fopen(out.c_str(), "rb");
    if (!f) std::abort();
    const std::size_t n = std::fread(written, 1, sizeof written, f);
    std::fclose(f);
    if (n != 240 || std::memcmp(written, expected, 240) != 0) std::abort();
    return 0;
}
