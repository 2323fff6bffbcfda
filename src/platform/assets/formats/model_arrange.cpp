#include "platform/assets/formats/model_arrange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/assets/formats/file_read.h"

namespace {

template <typename V>
void sphereAround(const std::vector<V>& vertices, std::size_t first, std::size_t count, float centre[3],
                  float& radius) {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (std::size_t i = first; i < first + count; ++i)
        for (int c = 0; c < 3; ++c) {
            const float v = vertices[i].position[c];
            if (i == first || v < lo[c]) lo[c] = v;
            if (i == first || v > hi[c]) hi[c] = v;
        }
    for (int c = 0; c < 3; ++c) centre[c] = 0.5f * (lo[c] + hi[c]);
    float r2 = 0;
    for (std::size_t i = first; i < first + count; ++i) {
        float d2 = 0;
        for (int c = 0; c < 3; ++c) {
            const float d = vertices[i].position[c] - centre[c];
            d2 += d * d;
        }
        r2 = std::max(r2, d2);
    }
    radius = std::sqrt(r2) * 1.0001f + 1e-3f;
}

// Triangles per culled piece of a large model.
constexpr std::size_t kChunkTriangles = 512;
constexpr std::size_t kChunkedAbove = 4 * kChunkTriangles;

// Lighting terms of a material under the one white light with ambient 0.33.
ArrangedMaterial lightingOf(const MqoMaterial& m) {
    ArrangedMaterial out{};
    for (int c = 0; c < 3; ++c) {
        const float col = std::clamp(m.col[c], 0.0f, 1.0f);
        out.diffuse[c] = col * m.dif;
        out.base[c] = col * m.emi + col * m.amb * 0.33f;
        out.specular[c] = m.spc;
    }
    out.specular[3] = m.power;
    return out;
}

// The look's place in the model's table, added when new; -1 when the table is full.
int materialIndex(std::vector<ArrangedMaterial>& table, const ArrangedMaterial& look) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (std::memcmp(&table[i], &look, sizeof look) == 0) return static_cast<int>(i);
    if (table.size() >= kMaxArrangedMaterials) return -1;
    table.push_back(look);
    return static_cast<int>(table.size()) - 1;
}

// Flattens the model into lit vertices; large models are cut into pieces
// (median splits along the longest axis of the triangle centres) that are
// culled on their own. Fills `out`'s chunks and bounds.
bool arrangePieces(const MqoModel& source, ArrangedModel& out, std::vector<ArrangedVertex>& ordered) {
    static const MqoMaterial kNoMaterial{};
    struct Tri {
        std::uint32_t first;     // first corner in source.vertices
        std::uint32_t material;  // in out.materials
        float key;               // centroid along the split axis
    };
    std::vector<Tri> tris;
    for (const MqoBatch& b : source.batches) {
        if (b.count % 3 != 0 || static_cast<std::size_t>(b.first) + b.count > source.vertices.size()) return false;
        const MqoMaterial& material = (b.material >= 0 && b.material < static_cast<int>(source.materials.size()))
                                          ? source.materials[static_cast<std::size_t>(b.material)]
                                          : kNoMaterial;
        const int look = materialIndex(out.materials, lightingOf(material));
        if (look < 0) return false;
        for (std::uint32_t t = 0; t < b.count; t += 3)
            tris.push_back(Tri{b.first + t, static_cast<std::uint32_t>(look), 0.0f});
    }
    const std::vector<MqoVertex>& all = source.vertices;
    if (tris.empty()) return true;

    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    std::vector<std::pair<std::size_t, std::size_t>> todo{{0, tris.size()}};
    auto centroid = [&](const Tri& t, int c) {
        return all[t.first].position[c] + all[t.first + 1].position[c] + all[t.first + 2].position[c];
    };
    while (!todo.empty()) {
        const auto [begin, end] = todo.back();
        todo.pop_back();
        if (end - begin <= kChunkTriangles || tris.size() <= kChunkedAbove) {
            pieces.push_back({begin, end});
            continue;
        }
        float lo[3], hi[3];
        for (int c = 0; c < 3; ++c) lo[c] = hi[c] = centroid(tris[begin], c);
        for (std::size_t i = begin; i < end; ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], centroid(tris[i], c));
                hi[c] = std::max(hi[c], centroid(tris[i], c));
            }
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
        for (std::size_t i = begin; i < end; ++i) tris[i].key = centroid(tris[i], axis);
        const std::size_t mid = begin + (end - begin) / 2;
        std::nth_element(tris.begin() + static_cast<std::ptrdiff_t>(begin), tris.begin() + static_cast<std::ptrdiff_t>(mid),
                         tris.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Tri& a, const Tri& b) { return a.key < b.key; });
        todo.push_back({mid, end});
        todo.push_back({begin, mid});
    }
    ordered.reserve(tris.size() * 3);
    for (const auto& [begin, end] : pieces) {
        ArrangedChunk chunk{static_cast<std::int32_t>(ordered.size()), 0, {0, 0, 0}, 0};
        for (std::size_t i = begin; i < end; ++i)
            for (int k = 0; k < 3; ++k) {
                const MqoVertex& v = all[tris[i].first + k];
                ordered.push_back(ArrangedVertex{{v.position[0], v.position[1], v.position[2]},
                                                 {v.normal[0], v.normal[1], v.normal[2]},
                                                 tris[i].material});
            }
        chunk.count = static_cast<std::int32_t>(ordered.size()) - chunk.first;
        sphereAround(ordered, static_cast<std::size_t>(chunk.first), static_cast<std::size_t>(chunk.count),
                     chunk.centre, chunk.radius);
        out.chunks.push_back(chunk);
    }
    sphereAround(ordered, 0, ordered.size(), out.centre, out.radius);
    return true;
}

// See ArrangedModel::winding. Triangles too small to have a turn are left out.
int windingOf(const std::vector<ArrangedVertex>& v) {
    int agree = 0, disagree = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        float e1[3], e2[3], n[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c) {
            e1[c] = v[i + 1].position[c] - v[i].position[c];
            e2[c] = v[i + 2].position[c] - v[i].position[c];
            n[c] = v[i].normal[c] + v[i + 1].normal[c] + v[i + 2].normal[c];
        }
        const float g[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        const float dot = g[0] * n[0] + g[1] * n[1] + g[2] * n[2];
        const float lengths = std::sqrt((g[0] * g[0] + g[1] * g[1] + g[2] * g[2]) *
                                        (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
        if (!(lengths > 1e-12f)) continue;
        // Normals within about 60 degrees of the face count; smoothing may
        // tilt them, a face drawn from its back would not be this close.
        if (dot > 0.5f * lengths) ++agree;
        else if (dot < -0.5f * lengths) ++disagree;
        else return 0;
    }
    if (agree > 0 && disagree == 0) return 1;
    if (disagree > 0 && agree == 0) return -1;
    return 0;
}

// Models with more triangles than two boxes have their back faces culled;
// the small ones get a stand-in as well.
constexpr std::size_t kCulledAbove = 24;
// Cells per side of the grid each side of the model is looked at through.
constexpr int kLookGrid = 24;

// Appends the stand-in's triangles to `v`: for each side of the bounds, the
// triangles facing that way are laid on a grid as seen from that side, the
// nearest kept in each cell, and the face takes the average of their
// lighting terms. Sides nothing faces (a face left out of the model) stay open.
ArrangedChunk appendStandIn(std::vector<ArrangedVertex>& v, std::vector<ArrangedMaterial>& materials,
                            std::size_t modelVertices) {
    float lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        lo[c] = hi[c] = v[0].position[c];
        for (std::size_t i = 0; i < modelVertices; ++i) {
            lo[c] = std::min(lo[c], v[i].position[c]);
            hi[c] = std::max(hi[c], v[i].position[c]);
        }
    }
    ArrangedChunk chunk{static_cast<std::int32_t>(v.size()), 0, {0, 0, 0}, 0};
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            const float sign = side ? 1.0f : -1.0f;
            // Nearest triangle per cell, seen from outside this side.
            std::vector<float> depth(kLookGrid * kLookGrid, -1e30f);
            std::vector<int> owner(kLookGrid * kLookGrid, -1);
            for (std::size_t t = 0; t + 2 < modelVertices; t += 3) {
                float n[3];
                for (int c = 0; c < 3; ++c) n[c] = v[t].normal[c] + v[t + 1].normal[c] + v[t + 2].normal[c];
                const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (!(len > 0) || n[axis] * sign < 0.5f * len) continue;
                const float* p[3] = {v[t].position, v[t + 1].position, v[t + 2].position};
                for (int gy = 0; gy < kLookGrid; ++gy)
                    for (int gx = 0; gx < kLookGrid; ++gx) {
                        const float pu = lo[u] + (hi[u] - lo[u]) * (gx + 0.5f) / kLookGrid;
                        const float pw = lo[w] + (hi[w] - lo[w]) * (gy + 0.5f) / kLookGrid;
                        // Barycentric test in the (u, w) plane.
                        const float d = (p[1][u] - p[0][u]) * (p[2][w] - p[0][w]) -
                                        (p[2][u] - p[0][u]) * (p[1][w] - p[0][w]);
                        if (std::fabs(d) < 1e-12f) continue;
                        const float b1 = ((pu - p[0][u]) * (p[2][w] - p[0][w]) -
                                          (p[2][u] - p[0][u]) * (pw - p[0][w])) / d;
                        const float b2 = ((p[1][u] - p[0][u]) * (pw - p[0][w]) -
                                          (pu - p[0][u]) * (p[1][w] - p[0][w])) / d;
                        if (b1 < 0 || b2 < 0 || b1 + b2 > 1) continue;
                        const float height =
                            sign * (p[0][axis] + b1 * (p[1][axis] - p[0][axis]) + b2 * (p[2][axis] - p[0][axis]));
                        const int cell = gy * kLookGrid + gx;
                        if (height > depth[static_cast<std::size_t>(cell)]) {
                            depth[static_cast<std::size_t>(cell)] = height;
                            owner[static_cast<std::size_t>(cell)] = static_cast<int>(t);
                        }
                    }
            }
            ArrangedMaterial look{};
            int seen = 0;
            for (int o : owner) {
                if (o < 0) continue;
                ++seen;
                const ArrangedMaterial& m = materials[v[static_cast<std::size_t>(o)].material];
                for (int c = 0; c < 3; ++c) {
                    look.diffuse[c] += m.diffuse[c];
                    look.base[c] += m.base[c];
                }
                for (int c = 0; c < 4; ++c) look.specular[c] += m.specular[c];
            }
            if (seen == 0) continue;
            for (int c = 0; c < 3; ++c) {
                look.diffuse[c] /= static_cast<float>(seen);
                look.base[c] /= static_cast<float>(seen);
            }
            for (int c = 0; c < 4; ++c) look.specular[c] /= static_cast<float>(seen);
            const int faceLook = materialIndex(materials, look);
            if (faceLook < 0) return ArrangedChunk{0, 0, {0, 0, 0}, 0};
            ArrangedVertex face{};
            face.material = static_cast<std::uint32_t>(faceLook);
            face.normal[axis] = sign;
            // Two triangles turning counter-clockwise about the outward normal.
            const float cu[4] = {lo[u], hi[u], hi[u], lo[u]}, cw[4] = {lo[w], lo[w], hi[w], hi[w]};
            ArrangedVertex corner[4];
            for (int k = 0; k < 4; ++k) {
                corner[k] = face;
                corner[k].position[axis] = side ? hi[axis] : lo[axis];
                corner[k].position[u] = cu[k];
                corner[k].position[w] = cw[k];
            }
            const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
            for (int k : order[side ? 0 : 1]) v.push_back(corner[k]);
        }
    }
    chunk.count = static_cast<std::int32_t>(v.size()) - chunk.first;
    return chunk;
}


// ---------------------------------------------------------------- the file

constexpr char kMagic[8] = {'K', 'S', 'T', 'V', 'A', 'R', 'R', '2'};

// 64-bit FNV-1a over the model file, eight bytes at a step.
std::uint64_t sourceHash(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
    return h;
}

struct Writer {
    std::vector<std::uint8_t>& out;
    void bytes(const void* p, std::size_t n) {
        if (n == 0) return;
        const std::size_t at = out.size();
        out.resize(at + n);
        std::memcpy(out.data() + at, p, n);
    }
    template <typename T>
    void value(const T& v) { bytes(&v, sizeof v); }
};

struct Reader {
    const std::uint8_t* p;
    std::size_t left;
    bool bytes(void* to, std::size_t n) {
        if (n > left) return false;
        std::memcpy(to, p, n);
        p += n;
        left -= n;
        return true;
    }
    template <typename T>
    bool value(T& v) { return bytes(&v, sizeof v); }
};

bool chunkFits(const ArrangedChunk& c, std::size_t vertices) {
    return c.first >= 0 && c.count >= 0 && c.count % 3 == 0 &&
           static_cast<std::size_t>(c.first) + static_cast<std::size_t>(c.count) <= vertices;
}

}  // namespace

bool arrangeModel(const MqoModel& source, ArrangedModel& out) {
    out = ArrangedModel{};
    std::vector<ArrangedVertex>& ordered = out.vertices;
    if (!arrangePieces(source, out, ordered)) return false;
    // A model whose faces all turn one way is drawn from the front only: a
    // software rasteriser pays for every back face it fills, also those the
    // front hides. A model of a few faces (a sign, a card) may be meant to be
    // seen from either side and is left as it is.
    out.winding = ordered.size() / 3 > kCulledAbove ? windingOf(ordered) : 0;
    // The stand-in is culled like the model, so only the small models drawn
    // by the hundred (one piece) get one.
    const std::size_t modelVertices = ordered.size();
    if (out.winding != 0 && out.chunks.size() == 1) {
        out.standIn = appendStandIn(ordered, out.materials, modelVertices);
        // Without room for its looks the model goes without one.
        if (out.standIn.count == 0) ordered.resize(modelVertices);
        // Its faces turn like the model's.
        if (out.winding < 0)
            for (std::size_t i = modelVertices; i + 2 < ordered.size(); i += 3)
                std::swap(ordered[i + 1], ordered[i + 2]);
    }
    return true;
}

std::vector<std::uint8_t> arrangedModelFile(const ArrangedModel& model, const std::uint8_t* source,
                                            std::size_t sourceSize) {
    std::vector<std::uint8_t> out;
    out.reserve(128 + model.chunks.size() * sizeof(ArrangedChunk) + model.materials.size() * sizeof(ArrangedMaterial) +
                model.vertices.size() * sizeof(ArrangedVertex));
    Writer w{out};
    w.bytes(kMagic, sizeof kMagic);
    w.value(static_cast<std::uint64_t>(sourceSize));
    w.value(sourceHash(source, sourceSize));
    w.value(static_cast<std::int32_t>(model.winding));
    w.bytes(model.centre, sizeof model.centre);
    w.value(model.radius);
    w.value(model.standIn);
    w.value(static_cast<std::uint32_t>(model.chunks.size()));
    w.bytes(model.chunks.data(), model.chunks.size() * sizeof(ArrangedChunk));
    w.value(static_cast<std::uint32_t>(model.materials.size()));
    w.bytes(model.materials.data(), model.materials.size() * sizeof(ArrangedMaterial));
    w.value(static_cast<std::uint32_t>(model.vertices.size()));
    w.bytes(model.vertices.data(), model.vertices.size() * sizeof(ArrangedVertex));
    return out;
}

bool readArrangedModelFile(const std::uint8_t* data, std::size_t size, const std::uint8_t* source,
                           std::size_t sourceSize, ArrangedModel& out) {
    out = ArrangedModel{};
    Reader r{data, size};
    char magic[sizeof kMagic];
    std::uint64_t madeFromSize = 0, madeFromHash = 0;
    std::int32_t winding = 0;
    std::uint32_t chunks = 0, materials = 0, vertices = 0;
    if (!r.bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) return false;
    if (!r.value(madeFromSize) || !r.value(madeFromHash) ||
        (source != nullptr && (madeFromSize != sourceSize || madeFromHash != sourceHash(source, sourceSize))))
        return false;
    if (!r.value(winding) || !r.bytes(out.centre, sizeof out.centre) || !r.value(out.radius) ||
        !r.value(out.standIn) || !r.value(chunks) || chunks > r.left / sizeof(ArrangedChunk))
        return false;
    out.winding = winding;
    out.chunks.resize(chunks);
    if (!r.bytes(out.chunks.data(), chunks * sizeof(ArrangedChunk)) || !r.value(materials) ||
        materials > kMaxArrangedMaterials)
        return false;
    out.materials.resize(materials);
    if (!r.bytes(out.materials.data(), materials * sizeof(ArrangedMaterial)) || !r.value(vertices) ||
        vertices != r.left / sizeof(ArrangedVertex) || r.left % sizeof(ArrangedVertex) != 0)
        return false;
    out.vertices.resize(vertices);
    if (!r.bytes(out.vertices.data(), vertices * sizeof(ArrangedVertex))) return false;
    for (const ArrangedChunk& c : out.chunks)
        if (!chunkFits(c, vertices)) return false;
    // Every vertex names a look the file holds.
    for (const ArrangedVertex& v : out.vertices)
        if (v.material >= materials) return false;
    return (out.standIn.count == 0 || chunkFits(out.standIn, vertices)) && winding >= -1 && winding <= 1;
}

bool loadArrangedModel(const char* path, ArrangedModel& out) {
    out = ArrangedModel{};
    // A model too large for memory is a failed load like any broken file.
    try {
        std::vector<std::uint8_t> text, prepared;
        if (!readWholeFile(path, text)) return false;
        if (text.size() >= sizeof kMagic && std::memcmp(text.data(), kMagic, sizeof kMagic) == 0)
            return readArrangedModelFile(text.data(), text.size(), nullptr, 0, out);
        const bool ready = readWholeFile((std::string(path) + kArrangedSuffix).c_str(), prepared) &&
                           readArrangedModelFile(prepared.data(), prepared.size(), text.data(), text.size(), out);
        if (ready) return true;
        prepared = {};
        out = ArrangedModel{};
        MqoModel source;
        return parseMqo(reinterpret_cast<const char*>(text.data()), text.size(), source) &&
               arrangeModel(source, out);
    } catch (const std::bad_alloc&) {
        out = ArrangedModel{};
        return false;
    }
}
