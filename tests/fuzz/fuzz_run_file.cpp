// Any bytes may be handed in as a run file: reading them must never crash or
// read past the end, and a file that is read writes back byte for byte, so
// the reader takes one way of writing each run and nothing else.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runs/run_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runs::RunFile run;
    std::string why;
    if (runs::readRunFile(data, size, run, why) != runs::ReadStatus::Read) {
        if (why.empty()) std::abort();
        return 0;
    }
    const std::vector<std::uint8_t> again = runs::writeRunFile(run);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    // The keys play back to the frame count without running past it.
    runs::KeyPlayback playback(run.changes);
    for (std::uint32_t f = 0; f < run.result.frames && f < 100000; ++f) playback.next();
    return 0;
}
