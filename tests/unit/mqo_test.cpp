/*
 * Checks that the Metasequoia text parser turns a document into drawable triangles and refuses
 * damaged or oversized ones. The small builders assemble documents as strings from a header, a
 * material, an object and a closing "Eof"; a test passes the result to the parser and compares the
 * corners, normals, batches and bounds with values worked out by hand. The geometry checks share
 * one convention: a face's corners turn clockwise seen from its front, and a polygon becomes loose
 * triangles of three vertices each. The later tests vary the declared size, the syntax or the
 * length of an otherwise similar document and expect a plain false.
 */
#include "platform/assets/formats/mqo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builders put this first, so a document is refused for its header just in the cases that spell
// out another one or leave it out.
const char kHeader[] = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";

// Passes the length along with the pointer, so text holding zero bytes reaches the parser whole.
// Leaving out the limit argument means the parser's default triangle limit applies.
bool parse(const std::string& text, MqoModel& model) {
    return parseMqo(text.data(), text.size(), model);
}

// A cube of side 2 around the origin; vertex i is at (x, y, z) with x = bit 0,
// y = bit 1, z = bit 2 (0 -> -1, 1 -> +1). Each quad is listed clockwise as
// seen from outside, the way Metasequoia writes them.
std::string cubeObject(const std::string& attributes, const std::string& material = "M(0)") {
    // The attributes go in front of the vertex list as they stand, so a caller must pass whole
    // lines ending in \r\n, or an empty string for none.
    std::string s = "Object \"cube\" {\r\n" + attributes + "\tvertex 8 {\r\n";
    for (int i = 0; i < 8; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "\t\t%d %d %d\r\n", (i & 1) ? 1 : -1, (i & 2) ? 1 : -1,
                      (i & 4) ? 1 : -1);
        s += line;
    }
    s += "\t}\r\n\tface 6 {\r\n";
    // In order the sides are +z, -z, +x, -x, +y, -y. Tests rely on the first being 4 6 7 5, and on
    // the clockwise listing: reversing a quad would turn its normal inward.
    const char* quads[6] = {"4 6 7 5", "0 1 3 2", "7 3 1 5", "2 6 4 0", "2 3 7 6", "4 5 1 0"};
    for (const char* q : quads)
        s += std::string("\t\t4 V(") + q + ") " + material + " UV(0 0 1 0 1 1 0 1)\r\n";
    s += "\t}\r\n}\r\n";
    return s;
}

// The four colour channels and the other factors all differ, so a value stored in the wrong field
// shows up. The texture name holds brackets inside quotes: a parser that ended the attribute at
// the first ")" would stop in the middle of the name.
const char kOneMaterial[] =
    "Material 1 {\r\n"
    "\t\"stone\" shader(3) col(0.500 0.250 1.000 0.750) dif(0.700) amb(0.400) emi(0.100) "
    "spc(0.200) power(12.00) tex(\"odd(name).png\")\r\n"
    "}\r\n";

std::string cubeFile(const std::string& attributes) {
    return kHeader + std::string(kOneMaterial) + cubeObject(attributes) + "Eof\r\n";
}

// Lets positions and normals, which the model stores as float arrays, be written as brace lists
// and passed to the helpers by value.
struct V3 {
    float x, y, z;
};
V3 pos(const MqoVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
V3 nrm(const MqoVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(V3 a) { return std::sqrt(dot(a, a)); }

// Compares by component within tol, since normalised values are rarely exact. A failure is
// reported at a line in here, not at the caller's, so loops that call it gain from a trace
// message.
void expectNear(V3 actual, V3 expected, float tol = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST(Mqo, SingleTriangleFacesItsFront) {
    // Seen from +z, (0,0,0) -> (0,1,0) -> (1,0,0) turns clockwise: front is +z.
    std::string text = std::string(kHeader) +
                       "Object \"tri\" {\r\n\tshading 0\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n"
                       "\t\t0 1 0\r\n\t\t1 0 0\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\nEof\r\n";
    MqoModel m;
    ASSERT_TRUE(parse(text, m));
    // The sizes are asserted rather than expected because the lines below index into both vectors;
    // going on after a mismatch could read past their end.
    ASSERT_EQ(m.vertices.size(), 3u);
    ASSERT_EQ(m.batches.size(), 1u);
    EXPECT_EQ(m.batches[0].material, -1);  // no M(): drawn white
    EXPECT_EQ(m.batches[0].first, 0u);
    EXPECT_EQ(m.batches[0].count, 3u);
    expectNear(pos(m.vertices[0]), {0, 0, 0});
    expectNear(pos(m.vertices[1]), {0, 1, 0});
    expectNear(pos(m.vertices[2]), {1, 0, 0});
    // With a = (0,0,0), b = (0,1,0), c = (1,0,0), the front is (c - a) x (b - a) = (1,0,0) x
    // (0,1,0) = (0,0,1). Swapping any two corners would give (0,0,-1).
    for (const MqoVertex& v : m.vertices) expectNear(nrm(v), {0, 0, 1});
    expectNear({m.boundsMin[0], m.boundsMin[1], m.boundsMin[2]}, {0, 0, 0});
    expectNear({m.boundsMax[0], m.boundsMax[1], m.boundsMax[2]}, {1, 1, 0});
}

// Follows one cube through the whole parse: material fields, the split of quads into triangles,
// flat normals and bounds.
TEST(Mqo, QuadCubeWithOneMaterial) {
    MqoModel m;
    ASSERT_TRUE(parse(cubeFile("\tshading 0\r\n"), m));

    ASSERT_EQ(m.materials.size(), 1u);
    const MqoMaterial& mat = m.materials[0];
    EXPECT_EQ(mat.name, "stone");
    EXPECT_FLOAT_EQ(mat.col[0], 0.5f);
    EXPECT_FLOAT_EQ(mat.col[1], 0.25f);
    EXPECT_FLOAT_EQ(mat.col[2], 1.0f);
    EXPECT_FLOAT_EQ(mat.col[3], 0.75f);
    EXPECT_FLOAT_EQ(mat.dif, 0.7f);
    EXPECT_FLOAT_EQ(mat.amb, 0.4f);
    EXPECT_FLOAT_EQ(mat.emi, 0.1f);
    EXPECT_FLOAT_EQ(mat.spc, 0.2f);
    EXPECT_FLOAT_EQ(mat.power, 12.0f);

    ASSERT_EQ(m.vertices.size(), 36u);  // 6 quads, 2 triangles each
    ASSERT_EQ(m.batches.size(), 1u);
    EXPECT_EQ(m.batches[0].material, 0);
    EXPECT_EQ(m.batches[0].count, 36u);

    // First quad 4 6 7 5 (the +z side) splits into (4,6,7) and (4,7,5).
    expectNear(pos(m.vertices[0]), {-1, -1, 1});
    expectNear(pos(m.vertices[1]), {-1, 1, 1});
    expectNear(pos(m.vertices[2]), {1, 1, 1});
    expectNear(pos(m.vertices[3]), {-1, -1, 1});
    expectNear(pos(m.vertices[4]), {1, 1, 1});
    expectNear(pos(m.vertices[5]), {1, -1, 1});

    // Flat shading: every corner carries its side's outward axis normal.
    for (std::size_t t = 0; t < 12; ++t) {
        // The mean of the three corners. On the +x side every corner has x = 1, so the centroid
        // has x = 1 too, whatever its y and z.
        V3 c = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            V3 p = pos(m.vertices[t * 3 + k]);
            c = {c.x + p.x / 3, c.y + p.y / 3, c.z + p.z / 3};
        }
        for (int k = 0; k < 3; ++k) {
            V3 n = nrm(m.vertices[t * 3 + k]);
            // The length is checked on its own because the dot product below equals 1 for the
            // outward unit normal but could also be reached by a longer, tilted one.
            EXPECT_NEAR(length(n), 1.0f, 1e-5f);
            // The centroid lies on its side's plane, one unit out along the axis.
            EXPECT_NEAR(dot(n, c), 1.0f, 1e-5f) << "triangle " << t << " normal not outward";
        }
    }
    expectNear({m.boundsMin[0], m.boundsMin[1], m.boundsMin[2]}, {-1, -1, -1});
    expectNear({m.boundsMax[0], m.boundsMax[1], m.boundsMax[2]}, {1, 1, 1});
}

TEST(Mqo, SmoothingFollowsFacetAngle) {
    // A cube's edges are 90 degrees: under the usual 59.5 facet they stay sharp,
    // under 180 every corner becomes the average of its three sides.
    MqoModel sharp, round;
    // Both documents differ just in the facet angle, so any difference between the two models'
    // normals comes from that limit: 90 is above 59.5 and below 180.
    ASSERT_TRUE(parse(cubeFile("\tshading 1\r\n\tfacet 59.5\r\n"), sharp));
    ASSERT_TRUE(parse(cubeFile("\tshading 1\r\n\tfacet 180\r\n"), round));
    ASSERT_EQ(sharp.vertices.size(), 36u);
    ASSERT_EQ(round.vertices.size(), 36u);
    // The corner (1,1,1) touches +x, +y and +z, whose sum (1,1,1) has length sqrt(3), so each
    // component becomes 1/sqrt(3). The sides must count equally: corner 0 is in two triangles of
    // the -z side but in one each of -x and -y, and adding up triangles without weights would tilt
    // its normal towards -z.
    const float d = 1.0f / std::sqrt(3.0f);
    for (std::size_t i = 0; i < 36; ++i) {
        // Taken from the round model but used for the sharp one as well: shading changes normals,
        // not positions or the order of corners.
        V3 p = pos(round.vertices[i]);
        expectNear(nrm(round.vertices[i]), {p.x * d, p.y * d, p.z * d});
        // Sharp: axis aligned, one component +-1.
        V3 n = nrm(sharp.vertices[i]);
        // For a unit vector the absolute components add up to 1 only when it lies along an axis;
        // the rounded corners would give about 1.73. The dot product after it rules out an inward
        // normal, which would give -1.
        EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f, 1e-5f);
        EXPECT_GT(dot(n, p), 0.99f);
    }
}

TEST(Mqo, SmoothFanAroundOneBusyVertex) {
    // 400 triangles share the centre (a busy vertex is averaged without the
    // pairwise facet test); the fan is flat, so every normal is its plane's.
    const int n = 400;
    // One vertex more than the rim has, for the centre, which is index 0; rim point i is therefore
    // index i + 1.
    std::string text = std::string(kHeader) + "Object \"fan\" {\r\n\tshading 1\r\n\tvertex " +
                       std::to_string(n + 1) + " {\r\n\t\t0 0 0\r\n";
    for (int i = 0; i < n; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "\t\t%.6f 0 %.6f\r\n", std::cos(i * 6.2831853 / n),
                      std::sin(i * 6.2831853 / n));
        text += line;
    }
    text += "\t}\r\n\tface " + std::to_string(n) + " {\r\n";
    // The modulo closes the ring: the last triangle, i = 399, is V(0 400 1).
    for (int i = 0; i < n; ++i)
        text += "\t\t3 V(0 " + std::to_string(1 + i) + " " + std::to_string(1 + (i + 1) % n) + ")\r\n";
    text += "\t}\r\n}\r\nEof\r\n";
    MqoModel m;
    ASSERT_TRUE(parse(text, m));
    ASSERT_EQ(m.vertices.size(), static_cast<std::size_t>(3 * n));
    // Angles grow from +x towards +z: seen from +y that turns clockwise, so +y is the front.
    for (const MqoVertex& v : m.vertices) expectNear(nrm(v), {0, 1, 0}, 1e-4f);
}

TEST(Mqo, SmoothVersusFlatOnAFold) {
    // Two triangles sharing the edge (0,0,0)-(1,0,0), folded by 45 degrees.
    auto fold = [](int shading) {
        // No facet line is written, so the smooth case also relies on the parser's default angle
        // being wide enough to join sides 45 degrees apart.
        return std::string(kHeader) + "Object \"fold\" {\r\n\tshading " + std::to_string(shading) +
               "\r\n\tvertex 4 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 0 -1\r\n\t\t0 0.7071068 0.7071068\r\n"
               "\t}\r\n\tface 2 {\r\n\t\t3 V(0 2 1)\r\n\t\t3 V(0 1 3)\r\n\t}\r\n}\r\nEof\r\n";
    };
    MqoModel flat, smooth;
    ASSERT_TRUE(parse(fold(0), flat));
    ASSERT_TRUE(parse(fold(1), smooth));
    ASSERT_EQ(flat.vertices.size(), 6u);
    ASSERT_EQ(smooth.vertices.size(), 6u);
    // The first face, V(0 2 1), has its front along +y. The second, V(0 1 3), gives (0, 0.7071,
    // 0.7071) x (1, 0, 0) = (0, 0.7071, -0.7071).
    const V3 up = {0, 1, 0};
    const V3 tilted = {0, 0.7071068f, -0.7071068f};
    for (int k = 0; k < 3; ++k) expectNear(nrm(flat.vertices[k]), up);
    for (int k = 3; k < 6; ++k) expectNear(nrm(flat.vertices[k]), tilted);
    // Shared corners average both sides; the lone corners keep their own side.
    const V3 mid = {0, 0.9238795f, -0.3826834f};
    expectNear(nrm(smooth.vertices[0]), mid);     // corner 0
    expectNear(nrm(smooth.vertices[1]), up);      // corner 2
    expectNear(nrm(smooth.vertices[2]), mid);     // corner 1
    expectNear(nrm(smooth.vertices[3]), mid);     // corner 0
    expectNear(nrm(smooth.vertices[4]), mid);     // corner 1
    expectNear(nrm(smooth.vertices[5]), tilted);  // corner 3
}

TEST(Mqo, BatchesGroupFacesByMaterial) {
    std::string text = std::string(kHeader) +
                       "Material 2 {\r\n\"red\" col(1 0 0 1)\r\n\"blue\" col(0 0 1 1)\r\n}\r\n"
                       "Object \"a\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t0 1 0\r\n\t\t1 0 0\r\n\t}\r\n"
                       "\tface 4 {\r\n\t\t3 V(0 1 2) M(1)\r\n\t\t3 V(0 1 2) M(7)\r\n"
                       "\t\t3 V(0 1 2) M(0)\r\n\t\t3 V(0 1 2) M(1)\r\n\t}\r\n}\r\n"
                       "Object \"b\" {\r\n\tvertex 4 {\r\n\t\t0 0 5\r\n\t\t0 1 5\r\n\t\t1 1 5\r\n\t\t1 0 5\r\n\t}\r\n"
                       "\tface 2 {\r\n\t\t4 V(0 1 2 3) M(0)\r\n\t\t4 V(0 1 2 3)\r\n\t}\r\n}\r\nEof\r\n";
    MqoModel m;
    ASSERT_TRUE(parse(text, m));
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_FLOAT_EQ(m.materials[1].col[2], 1.0f);
    // Batches come in order of material index with -1 first, not in file order. For -1 the count
    // is 3 for the M(7) triangle plus 6 for the quad without M; for 0 it is 3 from object a plus 6
    // from object b; for 1 it is two triangles, 6.
    ASSERT_EQ(m.batches.size(), 3u);
    EXPECT_EQ(m.batches[0].material, -1);  // M(7) out of range and the quad without M
    EXPECT_EQ(m.batches[0].count, 9u);
    EXPECT_EQ(m.batches[1].material, 0);
    EXPECT_EQ(m.batches[1].count, 9u);
    EXPECT_EQ(m.batches[2].material, 1);
    EXPECT_EQ(m.batches[2].count, 6u);
    // Batches must lie end to end without gaps or overlaps: they start at 0, 9 and 18 and end at
    // 24, the whole vertex list.
    std::uint32_t next = 0;
    for (const MqoBatch& b : m.batches) {
        EXPECT_EQ(b.first, next);
        next += b.count;
    }
    EXPECT_EQ(next, m.vertices.size());
    // The material 0 batch holds object a's triangle, then object b's quad.
    expectNear(pos(m.vertices[m.batches[1].first + 3]), {0, 0, 5});
    EXPECT_FLOAT_EQ(m.boundsMax[2], 5.0f);
}

TEST(Mqo, UnknownChunksAndAttributesAreSkipped) {
    // The skipped parts are chosen to mislead a simple scanner: a line without braces, nested
    // chunks, a brace inside a quoted file name, arguments before the opening brace, and names
    // that begin like known ones, such as vertexattr beside vertex. Losing count of one brace
    // would swallow or cut off the cube that follows.
    std::string text = std::string(kHeader) +
                       "IncludeXml \"model.mqx\"\r\n"
                       "Scene {\r\n\tpos 0 0 1500\r\n\tdirlights 1 {\r\n\t\tlight {\r\n"
                       "\t\t\tdir 0.408 0.408 0.816\r\n\t\t\tcolor 1 1 1\r\n\t\t}\r\n\t}\r\n}\r\n"
                       "BackImage {\r\n\tpers \"sky{1}.bmp\" 0 0 256 256\r\n}\r\n"
                       "Thumbnail 128 128 24 rgb raw 65536 {\r\n\tff00ff00ff\r\n}\r\n" +
                       kOneMaterial +
                       "Object \"hidden\" {\r\n\tvisible 0\r\n\tvertex 3 {\r\n\t\t0 0 50\r\n"
                       "\t\t0 1 50\r\n\t\t1 0 50\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\n" +
                       cubeObject("\tdepth 0\r\n\tfolding 0\r\n\tscale 1.000 1.000 1.000\r\n"
                                  "\tvisible 15\r\n\tlocking 0\r\n\tshading 1\r\n\tfacet 59.5\r\n"
                                  "\tcolor 0.898 0.498 0.698\r\n\tcolor_type 0\r\n"
                                  "\tvertexattr {\r\n\t\tuid {\r\n\t\t\t1\r\n\t\t}\r\n\t}\r\n") +
                       "Blob {\r\n}\r\nEof\r\n";
    MqoModel m;
    ASSERT_TRUE(parse(text, m));
    EXPECT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.vertices.size(), 36u);  // the hidden triangle is not drawn
    // The hidden triangle lies at z = 50, so this shows that it is left out of the bounds as well
    // as out of the vertices.
    EXPECT_FLOAT_EQ(m.boundsMax[2], 1.0f);
}

// Each mirror axis doubles the object; every reflected triangle keeps facing
// out, so its corners turn the other way round (its winding is flipped).
TEST(Mqo, MirroredObjectGainsItsReflections) {
    // The axes value is a set of bits, x = 1, y = 2, z = 4, and each set bit doubles the count: 3
    // means x and y, so 4 triangles, and 7 means all three, so 8.
    struct Case {
        int axes;
        std::size_t triangles;
    } cases[] = {{1, 2}, {2, 2}, {4, 2}, {3, 4}, {7, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mirror_axis " + std::to_string(c.axes));
        std::string text = std::string(kHeader) + "Object \"half\" {\r\n\tmirror 1\r\n\tmirror_axis " +
                           std::to_string(c.axes) +
                           "\r\n\tvertex 3 {\r\n\t\t1 1 1\r\n\t\t1 2 1\r\n\t\t2 1 1\r\n\t}\r\n"
                           "\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\nEof\r\n";
        MqoModel m;
        ASSERT_TRUE(parse(text, m));
        ASSERT_EQ(m.vertices.size(), 3 * c.triangles);
        // Bounds of the unmirrored triangle. A mirrored axis then runs from -highest to highest: x
        // from 1 to 2 becomes -2 to 2, while z, flat at 1, becomes -1 to 1.
        const float lowest[3] = {1, 1, 1}, highest[3] = {2, 2, 1};
        for (int k = 0; k < 3; ++k) {
            const bool mirrored = c.axes & (1 << k);
            EXPECT_FLOAT_EQ(m.boundsMin[k], mirrored ? -highest[k] : lowest[k]);
            EXPECT_FLOAT_EQ(m.boundsMax[k], highest[k]);
        }
        for (std::size_t t = 0; t < c.triangles; ++t) {
            const V3 a = pos(m.vertices[3 * t]), b = pos(m.vertices[3 * t + 1]),
                     cc = pos(m.vertices[3 * t + 2]);
            // The front is where the corners turn clockwise: (c - a) x (b - a).
            const V3 ca = {cc.x - a.x, cc.y - a.y, cc.z - a.z}, ba = {b.x - a.x, b.y - a.y, b.z - a.z};
            // Worked out from the corner order alone, so comparing it with the stored normals
            // catches a reflection whose normal was turned but whose winding was not, or the
            // reverse.
            V3 front = {ca.y * ba.z - ca.z * ba.y, ca.z * ba.x - ca.x * ba.z, ca.x * ba.y - ca.y * ba.x};
            const float len = length(front);
            front = {front.x / len, front.y / len, front.z / len};
            const V3 centre = {(a.x + b.x + cc.x) / 3, (a.y + b.y + cc.y) / 3, (a.z + b.z + cc.z) / 3};
            for (int k = 0; k < 3; ++k) {
                expectNear(nrm(m.vertices[3 * t + k]), front);
                // The original faces +z at z = 1; its reflection across z faces -z.
                EXPECT_GT(nrm(m.vertices[3 * t + k]).z * centre.z, 0.0f) << "triangle " << t;
            }
        }
    }
}

// Mirrors multiply a model up to eight times; past the triangle limit a
// model is refused before its copies are made, whatever the file declares.
TEST(Mqo, ModelsPastTheTriangleLimitAreRefused) {
    const std::string mirroredCube = cubeFile("\tmirror 1\r\n\tmirror_axis 7\r\n");   // 12 x 8
    const std::string plainCube = cubeFile("");
    struct Case {
        const char* what;
        // A reference, so the cases share the two strings above instead of copying them; those
        // must outlive the array.
        const std::string& text;
        std::size_t limit;
        bool loads;
    } cases[] = {
        {"plain cube at the limit", plainCube, 12, true},
        {"plain cube over it", plainCube, 11, false},
        {"mirrored cube at the limit", mirroredCube, 96, true},
        {"mirrored cube one over", mirroredCube, 95, false},
        {"mirrored cube, room for the half only", mirroredCube, 12, false},
        {"more faces declared than the limit", plainCube, 5, false},
        {"more corners declared than three a triangle", plainCube, 2, false},
    };
    // The cube has 6 faces, 8 vertices and 12 triangles. A limit of 11 lets the declared counts
    // through and fails on the triangles, 5 is already below the face count, and 2 allows 6
    // corners, fewer than the 8 declared.
    for (const Case& c : cases) {
        MqoModel m;
        EXPECT_EQ(parseMqo(c.text.data(), c.text.size(), m, c.limit), c.loads) << c.what;
        if (c.loads) {
            // Holds because the loading cases set their limit to the exact triangle count. A case
            // that loads with room to spare would need its expected size stated separately.
            EXPECT_EQ(m.vertices.size(), 3 * c.limit) << c.what;
        } else {
            EXPECT_TRUE(m.vertices.empty()) << c.what;
        }
    }

    // A small file of many quads mirrored on all three axes would expand to
    // 1.2 million triangles: refused at the real limit.
    const int quads = 75000;
    std::string bomb = std::string(kHeader) +
                       "Object \"bomb\" {\r\n\tmirror 1\r\n\tmirror_axis 7\r\n\tvertex 4 {\r\n"
                       "\t\t1 1 1\r\n\t\t1 2 1\r\n\t\t2 2 1\r\n\t\t2 1 1\r\n\t}\r\n\tface " +
                       std::to_string(quads) + " {\r\n";
    // Every quad reuses the same four vertices, so a face costs 16 bytes of text yet stands for 2
    // x 8 = 16 triangles.
    for (int i = 0; i < quads; ++i) bomb += "\t\t4 V(0 1 2 3)\r\n";
    bomb += "\t}\r\n}\r\nEof\r\n";
    // Guards the test itself: if the default limit were raised to 1.2 million or more, this would
    // fail first and show that the document needs more quads.
    ASSERT_GT(quads * 2 * 8, static_cast<int>(kMaxMqoTriangles));
    MqoModel m;
    EXPECT_FALSE(parseMqo(bomb.data(), bomb.size(), m));
    EXPECT_TRUE(m.vertices.empty());
}

TEST(Mqo, FileLoads) {
    std::string text = cubeFile("");
    std::string path = ::testing::TempDir() + "mqo_test_cube.mqo";
    // Binary mode keeps the \r\n pairs as they are; text mode on Windows would write an extra \r
    // before each \n.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    MqoModel m;
    EXPECT_TRUE(loadMqoFile(path.c_str(), m));
    EXPECT_EQ(m.vertices.size(), 36u);
    // Once removed, the same path stands for a missing file, which must give false rather than an
    // empty model.
    std::remove(path.c_str());
    EXPECT_FALSE(loadMqoFile(path.c_str(), m));
}

// The text is a std::string, not a character pointer, because one case contains zero bytes and has
// to keep its full length.
struct BrokenCase {
    const char* what;
    std::string text;
};

// Supplies a valid start and end, so the refusal has to come from the body.
std::string withBody(const std::string& body) { return kHeader + body + "Eof\r\n"; }

const std::string kTriangleVerts = "\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t0 1 0\r\n\t\t1 0 0\r\n\t}\r\n";

TEST(Mqo, BrokenFilesAreRefused) {
    const std::string goodFace = "\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n";
    // Some cases aim at number handling: the face count of twenty nines does not fit in 64 bits,
    // and 1e99 is beyond the range of a float. Large counts must be refused without reserving
    // memory for them. A new case should keep the rest of its document valid, or it may be refused
    // for another reason than the one it names.
    const BrokenCase cases[] = {
        {"empty", ""},
        {"no header", "Object \"x\" {\r\n" + kTriangleVerts + goodFace + "}\r\nEof\r\n"},
        {"wrong version", "Metasequoia Document\r\nFormat Text Ver 2.0\r\nEof\r\n"},
        {"compressed", "Metasequoia Document\r\nFormat Compress Ver 1.0\r\nEof\r\n"},
        {"header only, no Eof", kHeader},
        {"truncated in vertex list",
         std::string(kHeader) + "Object \"x\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t0 1"},
        {"fewer vertices than counted",
         withBody("Object \"x\" {\r\n\tvertex 4 {\r\n\t\t0 0 0\r\n\t\t0 1 0\r\n\t\t1 0 0\r\n\t}\r\n}\r\n")},
        {"face index out of range",
         withBody("Object \"x\" {\r\n" + kTriangleVerts + "\tface 1 {\r\n\t\t3 V(0 1 3)\r\n\t}\r\n}\r\n")},
        {"negative face index",
         withBody("Object \"x\" {\r\n" + kTriangleVerts + "\tface 1 {\r\n\t\t3 V(0 -1 2)\r\n\t}\r\n}\r\n")},
        {"corner count disagrees with V",
         withBody("Object \"x\" {\r\n" + kTriangleVerts + "\tface 1 {\r\n\t\t4 V(0 1 2)\r\n\t}\r\n}\r\n")},
        {"face without V", withBody("Object \"x\" {\r\n" + kTriangleVerts + "\tface 1 {\r\n\t\t3 M(0)\r\n\t}\r\n}\r\n")},
        {"huge vertex count", withBody("Object \"x\" {\r\n\tvertex 2000000000 {\r\n\t\t0 0 0\r\n\t}\r\n}\r\n")},
        {"huge face count",
         withBody("Object \"x\" {\r\n" + kTriangleVerts + "\tface 99999999999999999999 {\r\n\t}\r\n}\r\n")},
        {"huge material count", withBody("Material 1000000000 {\r\n\"a\" col(1 1 1 1)\r\n}\r\n")},
        {"missing closing brace", withBody("Object \"x\" {\r\n" + kTriangleVerts + goodFace)},
        {"stray closing brace", withBody("Scene {\r\n}\r\n}\r\n")},
        {"unbalanced unknown chunk", withBody("Scene {\r\n\tdirlights 1 {\r\n}\r\n")},
        {"bad number", withBody("Object \"x\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t0 1.0.0 0\r\n\t\t1 0 0\r\n\t}\r\n}\r\n")},
        {"non-finite coordinate",
         withBody("Object \"x\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t0 nan 0\r\n\t\t1 0 1e99\r\n\t}\r\n}\r\n")},
        {"bad material colour", withBody("Material 1 {\r\n\"a\" col(1 1 x 1)\r\n}\r\n")},
        {"short material colour", withBody("Material 1 {\r\n\"a\" col(1 1 1)\r\n}\r\n")},
        {"unterminated name", withBody("Material 1 {\r\n\"abc col(1 1 1 1)\r\n}\r\n")},
        {"unclosed attribute", withBody("Material 1 {\r\n\"a\" dif(0.5\r\n}\r\n")},
        {"binary garbage",
         std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR{{{}((\"\xff\xfe", 24)},
    };
    for (const BrokenCase& c : cases) {
        MqoModel m;
        // Expects rather than asserts, so one accepted document does not hide the results of the
        // cases after it; the label tells which one it was.
        EXPECT_FALSE(parse(c.text, m)) << c.what;
    }
}

TEST(Mqo, EveryTruncationIsRefused) {
    // The document ends with "Eof": any cut before it is a damaged file.
    const std::string text = cubeFile("\tshading 1\r\n");
    const std::size_t eof = text.rfind("Eof");
    ASSERT_NE(eof, std::string::npos);
    // Runs up to eof + 2, so the cuts include a partial "E" and "Eo". The rest of the document
    // still follows in memory after each cut, so a parser that read beyond len could find the
    // ending there and wrongly accept.
    for (std::size_t len = 0; len < eof + 3; ++len) {
        MqoModel m;
        EXPECT_FALSE(parseMqo(text.data(), len, m)) << "cut at " << len;
    }
    MqoModel m;
    // The counterpart to the loop: the document is complete right after the "f", without the line
    // break that follows it in the full text.
    EXPECT_TRUE(parseMqo(text.data(), eof + 3, m));
}

}  // namespace
