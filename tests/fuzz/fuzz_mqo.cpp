// parseMqo on arbitrary bytes: must not crash, hang or over-allocate, what it
// accepts must be a consistent model, and never more triangles than its limit.
#include "platform/assets/formats/mqo.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A small triangle limit as well, so mirrored and large inputs reach it often.
    constexpr std::size_t kSmallLimit = 64;
    MqoModel small;
    if (parseMqo(reinterpret_cast<const char*>(data), size, small, kSmallLimit) &&
        small.vertices.size() > 3 * kSmallLimit)
        std::abort();

    MqoModel model;
    if (!parseMqo(reinterpret_cast<const char*>(data), size, model)) return 0;
    if (model.vertices.size() > 3 * kMaxMqoTriangles) std::abort();
    std::uint32_t next = 0;
    for (const MqoBatch& b : model.batches) {
        if (b.first != next || b.count == 0 || b.count % 3 != 0) std::abort();
        if (b.material < -1 || b.material >= static_cast<int>(model.materials.size())) std::abort();
        next += b.count;
    }
    if (next != model.vertices.size()) std::abort();
    for (const MqoVertex& v : model.vertices)
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(v.position[k]) || !std::isfinite(v.normal[k])) std::abort();
            if (v.position[k] < model.boundsMin[k] || v.position[k] > model.boundsMax[k]) std::abort();
        }
    return 0;
}
