// Models: flattened at load time into lit vertices (large ones cut into
// pieces culled on their own), drawn as instances with one 3x4 transform each.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/formats/mqo.h"
#include "platform/gl/renderer_internal.h"

namespace glkit {

namespace {

void pointInstances(int first) {
    for (int row = 0; row < 3; ++row) {
        const std::size_t offset =
            (static_cast<std::size_t>(first) * 12 + static_cast<std::size_t>(row) * 4) * sizeof(float);
        glVertexAttribPointer(2 + row, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float),
                              reinterpret_cast<const void*>(offset));
    }
}

void drawChunk(const GpuChunk& chunk, int instances) {
    glDrawArraysInstanced(GL_TRIANGLES, chunk.first, chunk.count, instances);
}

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
GpuVertex litVertex(const MqoVertex& v, const MqoMaterial& m) {
    GpuVertex out{};
    for (int c = 0; c < 3; ++c) {
        out.position[c] = v.position[c];
        out.normal[c] = v.normal[c];
        const float col = std::clamp(m.col[c], 0.0f, 1.0f);
        out.diffuse[c] = col * m.dif;
        out.base[c] = col * m.emi + col * m.amb * 0.33f;
        out.specular[c] = m.spc;
    }
    out.specular[3] = m.power;
    return out;
}

// Flattens the model into lit vertices; large models are cut into pieces
// (median splits along the longest axis of the triangle centres) that are
// culled on their own. Fills `out`'s chunks and bounds.
bool arrangeModel(const MqoModel& source, GpuModel& out, std::vector<GpuVertex>& ordered) {
    static const MqoMaterial kNoMaterial{};
    struct Tri {
        std::uint32_t first;  // first corner in source.vertices
        const MqoMaterial* material;
        float key;            // centroid along the split axis
    };
    std::vector<Tri> tris;
    for (const MqoBatch& b : source.batches) {
        if (b.count % 3 != 0 || static_cast<std::size_t>(b.first) + b.count > source.vertices.size()) return false;
        const MqoMaterial* material = (b.material >= 0 && b.material < static_cast<int>(source.materials.size()))
                                          ? &source.materials[static_cast<std::size_t>(b.material)]
                                          : &kNoMaterial;
        for (std::uint32_t t = 0; t < b.count; t += 3) tris.push_back(Tri{b.first + t, material, 0.0f});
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
        GpuChunk chunk{static_cast<GLint>(ordered.size()), 0, {0, 0, 0}, 0};
        for (std::size_t i = begin; i < end; ++i)
            for (int k = 0; k < 3; ++k) ordered.push_back(litVertex(all[tris[i].first + k], *tris[i].material));
        chunk.count = static_cast<GLsizei>(ordered.size()) - chunk.first;
        sphereAround(ordered, static_cast<std::size_t>(chunk.first), static_cast<std::size_t>(chunk.count),
                     chunk.centre, chunk.radius);
        out.chunks.push_back(chunk);
    }
    sphereAround(ordered, 0, ordered.size(), out.centre, out.radius);
    return true;
}

}  // namespace

bool uploadModel(const MqoModel& source, GpuModel& out) {
    std::vector<GpuVertex> ordered;
    if (!arrangeModel(source, out, ordered)) return false;
    out.visible.assign(out.chunks.size(), {0.0f, 0});
    glGenVertexArrays(1, &out.vao);
    glGenBuffers(1, &out.vbo);
    glBindVertexArray(out.vao);
    glBindBuffer(GL_ARRAY_BUFFER, out.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ordered.size() * sizeof(GpuVertex)),
                 ordered.empty() ? nullptr : ordered.data(), GL_STATIC_DRAW);
    struct Attribute {
        GLuint index;
        GLint size;
        std::size_t offset;
    } const attributes[] = {
        {0, 3, offsetof(GpuVertex, position)}, {1, 3, offsetof(GpuVertex, normal)},
        {5, 3, offsetof(GpuVertex, diffuse)},  {6, 3, offsetof(GpuVertex, base)},
        {7, 4, offsetof(GpuVertex, specular)},
    };
    for (const Attribute& a : attributes) {
        glEnableVertexAttribArray(a.index);
        glVertexAttribPointer(a.index, a.size, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(a.offset));
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    for (int row = 0; row < 3; ++row) {
        glEnableVertexAttribArray(2 + row);
        glVertexAttribPointer(2 + row, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float),
                              reinterpret_cast<const void*>(static_cast<std::size_t>(row) * 4 * sizeof(float)));
        glVertexAttribDivisor(2 + row, 1);
    }
    glBindVertexArray(0);
    return true;
}

void releaseModel(GpuModel& model) {
    if (model.vbo) glDeleteBuffers(1, &model.vbo);
    if (model.vao) glDeleteVertexArrays(1, &model.vao);
    model.vbo = model.vao = 0;
}

GpuModel* modelOf(int handle) {
    const int index = handle - kModelHandleBase;
    if (!g.ready || index < 0 || index >= static_cast<int>(g.models.size())) return nullptr;
    return &g.models[static_cast<std::size_t>(index)];
}

void flushModels() {
    if (g.instanceCount == 0) return;
    // Group the collected instances by model.
    int base = 0;
    for (int m : g.pendingModels) {
        g.models[m].pendingBase = base;
        base += g.models[m].pending;
        g.models[m].pending = 0;
    }
    for (int i = 0; i < g.instanceCount; ++i) {
        GpuModel& model = g.models[g.instances[i].model];
        std::memcpy(&g.instanceStaging[static_cast<std::size_t>(model.pendingBase + model.pending) * 12],
                    g.instances[i].rows, sizeof g.instances[i].rows);
        ++model.pending;
    }
    glUseProgram(g.modelProgram);
    glDisable(GL_BLEND);
    applyDepth3D();
    glUniformMatrix4fv(g.uModelViewProj, 1, GL_FALSE, g.viewProj.m);
    glUniform3fv(g.uModelEye, 1, g.eye);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(g.instanceCount) * 12 * sizeof(float);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, g.instanceStaging.data());
    for (int m : g.pendingModels) {
        GpuModel& model = g.models[m];
        glBindVertexArray(model.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        if (model.chunks.size() == 1) {
            pointInstances(model.pendingBase);
            drawChunk(model.chunks[0], model.pending);
        } else {
            // Large models (backdrops) are drawn a few times a frame: their pieces
            // are culled, and drawn nearest first so the depth test spares the rest.
            for (int i = 0; i < model.pending; ++i) {
                const float* rows = &g.instanceStaging[static_cast<std::size_t>(model.pendingBase + i) * 12];
                pointInstances(model.pendingBase + i);
                std::size_t visible = 0;
                for (std::size_t k = 0; k < model.chunks.size(); ++k) {
                    const GpuChunk& chunk = model.chunks[k];
                    float c[3];
                    for (int r = 0; r < 3; ++r)
                        c[r] = rows[r * 4] * chunk.centre[0] + rows[r * 4 + 1] * chunk.centre[1] +
                               rows[r * 4 + 2] * chunk.centre[2] + rows[r * 4 + 3];
                    if (!sphereVisible(c, chunk.radius)) continue;
                    const float dx = c[0] - g.eye[0], dy = c[1] - g.eye[1], dz = c[2] - g.eye[2];
                    const float nearest = std::sqrt(dx * dx + dy * dy + dz * dz) - chunk.radius;
                    model.visible[visible++] = {nearest, static_cast<int>(k)};
                }
                std::sort(model.visible.begin(), model.visible.begin() + static_cast<std::ptrdiff_t>(visible));
                for (std::size_t k = 0; k < visible; ++k)
                    drawChunk(model.chunks[static_cast<std::size_t>(model.visible[k].second)], 1);
            }
        }
        model.pending = 0;
    }
    g.pendingModels.clear();
    g.instanceCount = 0;
}

}  // namespace glkit
