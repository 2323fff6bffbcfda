// The generated models: they parse, have the sizes the game assumes, and their
// faces point the way the light and the camera expect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "assetgen.h"
#include "backdrop_views.h"
#include "platform/assets/formats/mqo.h"

namespace {

MqoModel parsed(const assetgen::Mesh& mesh) {
    const std::string text = assetgen::mqoText(mesh);
    MqoModel model;
    EXPECT_TRUE(parseMqo(text.data(), text.size(), model));
    return model;
}

// Signed volume enclosed by the triangles, with the parser's normals deciding
// the sign: positive when the faces point outwards.
double signedVolume(const MqoModel& m) {
    double v = 0.0;
    for (std::size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        const float* a = m.vertices[i].position;
        const float* b = m.vertices[i + 1].position;
        const float* c = m.vertices[i + 2].position;
        // Orient each triangle by the normal the parser gave it, not by its order.
        double n[3] = {(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                       (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                       (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
        const float* pn = m.vertices[i].normal;
        const double s = n[0] * pn[0] + n[1] * pn[1] + n[2] * pn[2] >= 0 ? 1.0 : -1.0;
        const double cx = (a[0] + b[0] + c[0]) / 3.0, cy = (a[1] + b[1] + c[1]) / 3.0,
                     cz = (a[2] + b[2] + c[2]) / 3.0;
        v += s * (cx * n[0] + cy * n[1] + cz * n[2]) / 6.0;
    }
    return v;
}

// Colour of a material under the game's light at its brightest (facing the
// light), specular left out.
double brightestLuminance(const MqoMaterial& m) {
    double rgb[3];
    for (int c = 0; c < 3; ++c)
        rgb[c] = std::fmin(1.0, m.col[c] * (m.emi + m.amb * 0.33 + m.dif));
    return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
}

TEST(AssetgenBlock, EveryStageIsA30UnitCubeWithOutwardFaces) {
    for (int stage = 0; stage < 4; ++stage) {
        SCOPED_TRACE(stage);
        const assetgen::Mesh mesh = assetgen::blockMesh(stage);
        // Up to a thousand are in view in the first-person view of stage 2.
        EXPECT_LE(mesh.triangleCount(), 64);
        const MqoModel m = parsed(mesh);
        ASSERT_FALSE(m.vertices.empty());
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(m.boundsMin[axis], -15.0f, 0.01f);
            // Along +z the body ends at its face, the panel plate being left out with it.
            EXPECT_NEAR(m.boundsMax[axis], axis == 2 ? 14.0f : 15.0f, 0.01f);
        }
        // The block is convex round its centre, and its face plates lie on its
        // faces, so every triangle must face away from the centre; one that
        // faced inwards would vanish under back-face culling.
        for (std::size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
            double centroid[3];
            for (int a = 0; a < 3; ++a)
                centroid[a] = (m.vertices[i].position[a] + m.vertices[i + 1].position[a] +
                               m.vertices[i + 2].position[a]) / 3.0;
            const float* n = m.vertices[i].normal;
            EXPECT_GT(centroid[0] * n[0] + centroid[1] * n[1] + centroid[2] * n[2], 5.0)
                << "triangle " << i / 3;
        }
        // Every camera stands at z 0 or in front of it (-z): the face looking
        // along +z, never seen, is left out, and so nothing looks that way...
        int towardsCameras = 0;
        for (std::size_t i = 0; i < m.vertices.size(); i += 3) {
            EXPECT_LT(m.vertices[i].normal[2], 0.99f) << "triangle " << i / 3 << " looks along +z";
            // ...while the face towards the chase and side cameras (-z) is
            // there and carries the panel at the cube's surface.
            if (m.vertices[i].position[2] < -13.99f && m.vertices[i].normal[2] < -0.99f) ++towardsCameras;
        }
        EXPECT_GE(towardsCameras, 6);   // face, rim and panel, two triangles each
    }
}

TEST(AssetgenBlock, StagesHaveTheirOwnColours) {
    const MqoModel a = parsed(assetgen::blockMesh(0));
    for (int stage = 1; stage < 4; ++stage) {
        const MqoModel b = parsed(assetgen::blockMesh(stage));
        ASSERT_EQ(a.materials.size(), b.materials.size());
        bool differs = false;
        for (std::size_t i = 0; i < a.materials.size(); ++i)
            for (int c = 0; c < 3; ++c)
                if (std::fabs(a.materials[i].col[c] - b.materials[i].col[c]) > 0.2f) differs = true;
        EXPECT_TRUE(differs) << "stage " << stage + 1 << " looks like stage 1";
    }
}

TEST(AssetgenCoin, GoldDiscAbout24AcrossThatShowsItsTurn) {
    const assetgen::Mesh mesh = assetgen::coinMesh();
    EXPECT_LT(mesh.triangleCount(), 400);
    const MqoModel m = parsed(mesh);
    ASSERT_FALSE(m.vertices.empty());
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_NEAR(m.boundsMax[axis] - m.boundsMin[axis], 24.0f, 0.5f);
        EXPECT_NEAR(m.boundsMax[axis] + m.boundsMin[axis], 0.0f, 0.2f);  // centred
    }
    const float thickness = m.boundsMax[2] - m.boundsMin[2];
    EXPECT_GE(thickness, 3.0f);
    EXPECT_LE(thickness, 4.5f);
    const double volume = signedVolume(m);
    EXPECT_GT(volume, 1200.0);  // about pi * 12^2 * 3.5, less the sunk field
    EXPECT_LT(volume, 2000.0);
    for (const MqoMaterial& mat : m.materials) {
        EXPECT_GT(mat.col[0], mat.col[2] + 0.3f) << mat.name << " is not gold";
        EXPECT_GT(mat.col[1], mat.col[2]) << mat.name << " is not gold";
    }
}

class AssetgenBackdrop : public ::testing::TestWithParam<int> {};

// Every camera of the game, all along the stage, sees the backdrop fill its
// picture, and draws it about once per pixel: software OpenGL pays for every
// fragment, also for those drawn and then covered. Looking down the course,
// the first-person view leaves only the vanishing point, beyond the far clip.
TEST_P(AssetgenBackdrop, FillsEveryViewAboutOnce) {
    const assetgen::Mesh mesh = assetgen::backdropMesh(GetParam());
    // Every triangle costs set-up time in every frame it is in view.
    EXPECT_LE(mesh.triangleCount(), 12000);
    const MqoModel m = parsed(mesh);
    ASSERT_FALSE(m.vertices.empty());
    using namespace backdropview;
    for (View view : {kChase, kFirstPerson, kSide})
        for (double distance : {0.0, 10000.0, 20000.0, 30000.0})
            for (double height : {0.0, 300.0, 600.0})
                for (double lag : {0.0, 200.0}) {
                    if (view != kChase && lag > 0) continue;
                    SCOPED_TRACE(::testing::Message() << "view " << view << " distance " << distance << " height "
                                                      << height << " lag " << lag);
                    const Coverage c = coverage(m, cameraFor(view, height, lag), distance, 160);
                    EXPECT_GE(c.filled, view == kFirstPerson ? 0.97 : 0.999);
                    EXPECT_LE(c.layers, 2.0);
                }
}

// The play, the trail and every camera have the corridor along the course to
// themselves: nothing of the backdrop reaches into it.
TEST_P(AssetgenBackdrop, LeavesTheCourseAndTheCamerasClear) {
    const MqoModel m = parsed(assetgen::backdropMesh(GetParam()));
    // In the model's space the course runs along z = -2000; the cameras stand
    // up to 500 in front of it, the twisted trail reaches 300 either side, and
    // the band with its blocks spans y 0 to -615.
    auto inCorridor = [](const float* p) {
        return p[1] > -900.0f && p[1] < 500.0f && p[2] > -2560.0f && p[2] < -1640.0f;
    };
    for (std::size_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        // Points spread over the triangle, so a large one cannot pass unseen.
        for (int a = 0; a <= 8; ++a)
            for (int b = 0; a + b <= 8; ++b) {
                float p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = (m.vertices[i].position[k] * (8 - a - b) + m.vertices[i + 1].position[k] * a +
                            m.vertices[i + 2].position[k] * b) / 8.0f;
                ASSERT_FALSE(inCorridor(p)) << "triangle " << i / 3 << " at " << p[0] << ", " << p[1] << ", " << p[2];
            }
    }
    // Along the course it reaches as far as the views look over the stage.
    EXPECT_LE(m.boundsMin[0], -3000.0f);
    EXPECT_GE(m.boundsMax[0], 52000.0f);
}

TEST_P(AssetgenBackdrop, IsDarkEnoughForTheTrailAndTheHud) {
    const MqoModel m = parsed(assetgen::backdropMesh(GetParam()));
    // Nothing glows white-hot behind the green trail and the HUD.
    for (const MqoMaterial& mat : m.materials)
        EXPECT_LE(brightestLuminance(mat), 0.8) << mat.name;
}

INSTANTIATE_TEST_SUITE_P(Stages, AssetgenBackdrop, ::testing::Values(0, 1, 2, 3));

}  // namespace
