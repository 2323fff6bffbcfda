#include "platform/core/random.h"

int KitRandom::next(int n) {
    if (n <= 0) return 0;
    const std::uint64_t range = static_cast<std::uint64_t>(n) + 1;
    // Largest multiple of range that fits in 2^32; draws at or above it are redrawn.
    const std::uint64_t limit = (std::uint64_t{1} << 32) / range * range;
    for (;;) {
        const std::uint64_t draw = engine_();
        if (draw < limit) return static_cast<int>(draw % range);
    }
}
