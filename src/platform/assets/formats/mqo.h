// Metasequoia text model (.mqo) parser. Pure code: no GL, no SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MqoMaterial {
    std::string name;
    float col[4] = {1, 1, 1, 1};   // base colour r, g, b, a
    float dif = 0.8f;              // diffuse factor
    float amb = 0.6f;              // ambient factor
    float emi = 0.0f;              // emissive factor
    float spc = 0.0f;              // specular factor
    float power = 5.0f;            // specular power
};

// Triangulated, ready to upload: one vertex per triangle corner.
struct MqoVertex {
    float position[3];
    float normal[3];
};

struct MqoBatch {
    int material = -1;        // index into materials; -1: no material (drawn white)
    std::uint32_t first = 0;  // first vertex in MqoModel::vertices
    std::uint32_t count = 0;  // vertices (a multiple of 3)
};

struct MqoModel {
    std::vector<MqoMaterial> materials;
    std::vector<MqoVertex> vertices;
    std::vector<MqoBatch> batches;  // grouped by material
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};
};

// Most triangles a model may expand to, mirrored halves included: about a
// hundred times the largest model of the game, and a bound on the memory a
// small file can claim (mirroring multiplies its triangles by up to 8).
inline constexpr std::size_t kMaxMqoTriangles = 1'000'000;

// Parses the whole file image. Returns false (and leaves `out` unspecified) for
// anything malformed or truncated, for a model of more than `maxTriangles`
// triangles and when memory runs out; never crashes, never loops forever.
bool parseMqo(const char* data, std::size_t size, MqoModel& out,
              std::size_t maxTriangles = kMaxMqoTriangles);
bool loadMqoFile(const char* path, MqoModel& out);
