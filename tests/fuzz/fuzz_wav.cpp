// decodeWav on arbitrary bytes: must not crash or read out of bounds, and what
// it accepts must be a consistent sound.
#include "platform/assets/formats/wav.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    audio::Pcm pcm;
    if (!decodeWav(data, size, pcm)) return 0;
    if (pcm.channels < 1 || pcm.channels > 8 || pcm.sampleRate <= 0) std::abort();
    if (pcm.samples.empty() || pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0)
        std::abort();
    return 0;
}
