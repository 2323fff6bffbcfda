// parseMqo on arbitrary bytes: must not crash, hang or over-allocate, and what
// it accepts must be a consistent model.
#include "platform/formats/mqo.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MqoModel model;
    if (!parseMqo(reinterpret_cast<const char*>(data), size, model)) return 0;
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
