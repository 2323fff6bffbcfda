// A model laid out for drawing, worked out once from its parsed file: lit
// vertices (so that a model, or a piece of one, is a single draw whatever its
// number of materials), spatial pieces of a large model culled on their own,
// the turn its faces share, and a stand-in box for the small models drawn by
// the hundred. Pure code: no GL, no SDL.
//
// The asset generator writes the arrangement of each model it makes into a
// file beside it (".mqo.arranged"), tied to the model file's exact bytes, so
// the game reads it instead of parsing the text at start; a model file that
// no longer matches is parsed as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/assets/formats/mqo.h"

// A vertex holds its place, its normal and which of the model's materials
// lights it: a model has a few dozen looks and tens of thousands of vertices.
struct ArrangedVertex {
    float position[3];
    float normal[3];
    std::uint32_t material;   // into ArrangedModel::materials
};

// A material's lighting terms under the one white light.
struct ArrangedMaterial {
    float diffuse[3];
    float base[3];      // emissive + ambient
    float specular[4];  // rgb, power
};

static_assert(sizeof(ArrangedVertex) == 28 && sizeof(ArrangedMaterial) == 40, "the arrangement file's records");

// No model may need more looks than this (the renderer's table of them per
// model is sized for it); identical ones count once.
inline constexpr std::size_t kMaxArrangedMaterials = 256;

// A run of vertices drawn at once, with its model-space bounding sphere.
struct ArrangedChunk {
    std::int32_t first;
    std::int32_t count;
    float centre[3];
    float radius;
};

struct ArrangedModel {
    std::vector<ArrangedVertex> vertices;   // the pieces, then the stand-in
    std::vector<ArrangedMaterial> materials;
    std::vector<ArrangedChunk> chunks;      // one for small models
    // A box over the model's bounds whose faces carry the average look of
    // what the model shows from each side (count 0: the model has none).
    ArrangedChunk standIn{0, 0, {0, 0, 0}, 0};
    float centre[3] = {0, 0, 0};   // model-space bounding sphere
    float radius = 0.0f;
    // +1 when every triangle's corners turn counter-clockwise about its
    // normals (seen from the side the normals point to), -1 when all turn the
    // other way; 0 when they disagree. A model that agrees throughout lights
    // only the faces its normals show, so its back faces can be culled.
    int winding = 0;
};

// False for a model whose batches do not fit its vertices, or with more than
// kMaxArrangedMaterials different looks.
bool arrangeModel(const MqoModel& source, ArrangedModel& out);

// The file of an arrangement, tied to the bytes of the model file it came from.
inline constexpr char kArrangedSuffix[] = ".arranged";
std::vector<std::uint8_t> arrangedModelFile(const ArrangedModel& model, const std::uint8_t* source,
                                            std::size_t sourceSize);
// False (and `out` unspecified) unless `data` is a whole arrangement made
// from exactly these model bytes; with no source (null), any whole arrangement.
bool readArrangedModelFile(const std::uint8_t* data, std::size_t size, const std::uint8_t* source,
                           std::size_t sourceSize, ArrangedModel& out);

// The model file at `path` ready for drawing: the arrangement beside it when
// that was made from exactly this file, otherwise the file parsed and arranged
// here. A model file that is itself an arrangement (the browser's DATA ships
// the models once, so) is read as one. False for a missing, unreadable or
// malformed model.
bool loadArrangedModel(const char* path, ArrangedModel& out);
