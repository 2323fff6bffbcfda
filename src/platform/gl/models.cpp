// Models: their arrangement (lit vertices, pieces, stand-in; see
// formats/model_arrange.h) uploaded once, drawn as instances with one 3x4
// transform each.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/assets/formats/model_arrange.h"
#include "platform/gl/renderer_internal.h"

namespace glkit {

namespace {

// Points attributes 2 to 4, the three rows of a 3x4 transform, at instance `first` of the stream.
// An instance is 12 floats or 48 bytes, so first = 5 gives the offsets 240, 256 and 272. The
// model's vertex array and the instance stream's buffer must both be bound.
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

}  // namespace

// Needs g.instanceStream.vbo to exist already, since the vertex array records it. On false the
// caller still passes `out` to releaseModel.
bool uploadModel(const ArrangedModel& source, GpuModel& out) {
    out.chunks = source.chunks;
    out.standIn = source.standIn;
    std::copy(source.centre, source.centre + 3, out.centre);
    out.radius = source.radius;
    out.winding = source.winding;
    const std::vector<GpuVertex>& ordered = source.vertices;
    // Checked before any GL object is made and before rows are written into the table, whose size
    // is fixed.
    if (source.materials.size() > kMaxArrangedMaterials) return false;
    // Sized to the number of pieces once, so flushModels can fill it by index without allocating.
    out.visible.assign(out.chunks.size(), {0.0f, 0});

    // The table is always whole: a uniform block reads its full size.
    std::vector<float> table(kMaterialTableBytes / sizeof(float), 0.0f);
    for (std::size_t i = 0; i < source.materials.size(); ++i) {
        const ArrangedMaterial& m = source.materials[i];
        // A row is kMaterialVec4s groups of four floats. Diffuse and base fill three of their
        // four, leaving floats 3 and 7 at zero; specular uses all of floats 8 to 11.
        float* row = &table[i * kMaterialVec4s * 4];
        std::copy(m.diffuse, m.diffuse + 3, row);
        std::copy(m.base, m.base + 3, row + 4);
        std::copy(m.specular, m.specular + 4, row + 8);
    }
    glGenBuffers(1, &out.materials);
    glBindBuffer(GL_UNIFORM_BUFFER, out.materials);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(kMaterialTableBytes), table.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    glGenVertexArrays(1, &out.vao);
    glGenBuffers(1, &out.vbo);
    bindVertexArray(out.vao);
    bindArrayBuffer(out.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ordered.size() * sizeof(GpuVertex)),
                 ordered.empty() ? nullptr : ordered.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<const void*>(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<const void*>(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(5);
    // The material index goes in as an integer, to pick a row of the table.
    glVertexAttribIPointer(5, 1, GL_UNSIGNED_INT, sizeof(GpuVertex),
                           reinterpret_cast<const void*>(offsetof(GpuVertex, material)));
    // Attributes 0, 1 and 5 keep reading the model's own buffer; the pointers set from here on
    // read the shared instance stream.
    bindArrayBuffer(g.instanceStream.vbo);
    for (int row = 0; row < 3; ++row) {
        glEnableVertexAttribArray(2 + row);
        glVertexAttribPointer(2 + row, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float),
                              reinterpret_cast<const void*>(static_cast<std::size_t>(row) * 4 * sizeof(float)));
        glVertexAttribDivisor(2 + row, 1);
    }
    // Unbound so that later attribute calls cannot alter this model's vertex array.
    bindVertexArray(0);
    return true;
}

// Names are zeroed once deleted, so a second call does nothing. The context must still be current.
void releaseModel(GpuModel& model) {
    if (model.vbo) glDeleteBuffers(1, &model.vbo);
    if (model.materials) glDeleteBuffers(1, &model.materials);
    if (model.vao) glDeleteVertexArrays(1, &model.vao);
    model.vbo = model.vao = model.materials = 0;
}


// Draws everything collected since the last flush: counts become ranges in the staging array,
// transforms are copied into them, the array is streamed once, and each model draws its range.
void flushModels() {
    if (g.instanceCount == 0) return;
    // Group the collected instances by model, those drawn as its stand-in last.
    int base = 0;
    for (int m : g.pendingModels) {
        GpuModel& model = g.models[m];
        model.pendingBase = base;
        base += model.pending;
        model.nearCount = model.pending - model.pendingFar;
        model.pending = model.pendingFar = 0;   // counted again as they are placed
    }
    for (int i = 0; i < g.instanceCount; ++i) {
        GpuModel& model = g.models[g.instances[i].model];
        // Near instances fill slots from 0 and distant ones from nearCount: in the example above 0
        // to 2 and 3 to 4. Afterwards `pending` counts the near ones only.
        const int slot = g.instances[i].distant ? model.nearCount + model.pendingFar++ : model.pending++;
        std::memcpy(&g.instanceStaging[static_cast<std::size_t>(model.pendingBase + slot) * 12],
                    g.instances[i].rows, sizeof g.instances[i].rows);
    }
    useProgram(g.modelProgram);
    if (g.state.blend != 0) {
        glDisable(GL_BLEND);
        g.state.blend = 0;
    }
    applyDepth3D();
    // Uniforms stay with their program, so they are sent again only when the camera's stamp has
    // changed.
    if (g.state.modelCamera != g.cameraStamp) {
        glUniformMatrix4fv(g.uModelViewProj, 1, GL_FALSE, g.viewProj.m);
        glUniform3fv(g.uModelEye, 1, g.eye);
        g.state.modelCamera = g.cameraStamp;
    }
    const GLsizeiptr stride = 12 * sizeof(float);
    // `first` is the instance index at which this batch landed in the stream; every range below is
    // counted from it.
    const int first = writeStream(g.instanceStream, g.instanceStaging.get(),
                                  static_cast<GLsizeiptr>(g.instanceCount) * stride, stride);
    // Which turn on the screen faces the eye: the camera's matrix keeps or
    // reverses orientation by the sign of its determinant (the perspective
    // divide never changes it), and the instances only rotate and move.
    const bool reversing = glmath::determinant(g.viewProj) < 0.0f;
    for (int m : g.pendingModels) {
        GpuModel& model = g.models[m];
        // A winding of 0 passes false for culling. A positive one gives GL_CW, or GL_CCW under a
        // reversing camera; a negative one the opposite.
        setCulling(model.winding != 0, (model.winding > 0) == reversing ? GL_CCW : GL_CW);
        bindVertexArray(model.vao);
        bindMaterials(model.materials);
        if (model.chunks.size() == 1) {
            if (model.pending > 0) {
                pointInstances(first + model.pendingBase);
                drawChunk(model.chunks[0], model.pending);
            }
            if (model.pendingFar > 0) {
                pointInstances(first + model.pendingBase + model.pending);
                drawChunk(model.standIn, model.pendingFar);
            }
        } else {
            // Large models (backdrops) are drawn a few times a frame: their pieces
            // are culled, and drawn nearest first so the depth test spares the rest.
            for (int i = 0; i < model.pending; ++i) {
                const float* rows = &g.instanceStaging[static_cast<std::size_t>(model.pendingBase + i) * 12];
                pointInstances(first + model.pendingBase + i);
                std::size_t visible = 0;
                for (std::size_t k = 0; k < model.chunks.size(); ++k) {
                    const GpuChunk& chunk = model.chunks[k];
                    float c[3];
                    // Moves the piece's centre into the world: each row holds three rotation
                    // factors and then the shift. The radius needs no change because instances are
                    // not scaled.
                    for (int r = 0; r < 3; ++r)
                        c[r] = rows[r * 4] * chunk.centre[0] + rows[r * 4 + 1] * chunk.centre[1] +
                               rows[r * 4 + 2] * chunk.centre[2] + rows[r * 4 + 3];
                    if (!sphereVisible(c, chunk.radius)) continue;
                    const float dx = c[0] - g.eye[0], dy = c[1] - g.eye[1], dz = c[2] - g.eye[2];
                    // Distance to the near side of the sphere, negative when the eye is inside it.
                    // A piece 10 away with radius 4 (6) is drawn before one 8 away with radius 1
                    // (7).
                    const float nearest = std::sqrt(dx * dx + dy * dy + dz * dz) - chunk.radius;
                    model.visible[visible++] = {nearest, static_cast<int>(k)};
                }
                // Only the first `visible` entries belong to this instance; those behind them are
                // left over from earlier ones.
                std::sort(model.visible.begin(), model.visible.begin() + static_cast<std::ptrdiff_t>(visible));
                for (std::size_t k = 0; k < visible; ++k)
                    drawChunk(model.chunks[static_cast<std::size_t>(model.visible[k].second)], 1);
            }
        }
        // Back to zero, so the next batch counts afresh.
        model.pending = model.pendingFar = 0;
    }
    g.pendingModels.clear();
    g.instanceCount = 0;
}

}  // namespace glkit
