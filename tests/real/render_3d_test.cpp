// 3D drawing of the real renderer: camera, depth, polygons and lit models,
// checked on pixels read back.
#include <cmath>

#include "render_fixture.h"

namespace {

using Render3D = RenderTest;

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

// Pixels per world unit across the view at distance d: the vertical field of view
// is 60 degrees over 600 pixels, so 300 / (d tan 30°) = 300 √3 / d.
double pixelsPerUnit(double d) { return 300.0 * std::sqrt(3.0) / d; }

void addQuad(std::vector<RibbonVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Rgb colour, int alpha = 255) {
    // Corner order of the game's ribbon: two triangles of opposite winding.
    const Vec3 order[6] = {a, b, d, b, d, c};
    for (const Vec3& p : order) out.push_back(ribbonVertex(p.x, p.y, p.z, colour.r, colour.g, colour.b, alpha));
}

// A small cross of three squares around p, seen as a blob from any direction.
void drawMarker(Vec3 p, float half, Rgb colour) {
    std::vector<RibbonVertex> v;
    const float x = p.x, y = p.y, z = p.z, h = half;
    addQuad(v, {x - h, y - h, z}, {x + h, y - h, z}, {x + h, y + h, z}, {x - h, y + h, z}, colour);
    addQuad(v, {x, y - h, z - h}, {x, y + h, z - h}, {x, y + h, z + h}, {x, y - h, z + h}, colour);
    addQuad(v, {x - h, y, z - h}, {x + h, y, z - h}, {x + h, y, z + h}, {x - h, y, z + h}, colour);
    kit::drawPolygons3D(v.data(), static_cast<int>(v.size() / 3), -1, 1);
}

void drawSquare(float cx, float cy, float z, float half, Rgb colour, int alpha = 255) {
    std::vector<RibbonVertex> v;
    addQuad(v, {cx - half, cy - half, z}, {cx + half, cy - half, z}, {cx + half, cy + half, z},
            {cx - half, cy + half, z}, colour, alpha);
    kit::drawPolygons3D(v.data(), 2, -1, 1);
}

void lookFromFront() { kit::setCameraPositionAndTarget(Vec3{0, 0, -500}, Vec3{0, 0, 0}); }

TEST_F(Render3D, CameraViewsPutWorldPointsOnTheExpectedPixels) {
    struct Case {
        const char* name;
        Vec3 eye, target, point;
        double wantX, wantY;
    } const cases[] = {
        // world +x to the right, +y up
        {"front, centre", {0, 0, -500}, {0, 0, 0}, {0, 0, 0}, 600, 300},
        {"front, +x", {0, 0, -500}, {0, 0, 0}, {100, 0, 0}, 600 + 100 * pixelsPerUnit(500), 300},
        {"front, +y", {0, 0, -500}, {0, 0, 0}, {0, 100, 0}, 600, 300 - 100 * pixelsPerUnit(500)},
        // side view (P, -h, -500) -> (P, -h, 0) with P = 300, h = 250
        {"side, target", {300, -250, -500}, {300, -250, 0}, {300, -250, 0}, 600, 300},
        {"side, ahead", {300, -250, -500}, {300, -250, 0}, {380, -250, 0}, 600 + 80 * pixelsPerUnit(500), 300},
        {"side, lower", {300, -250, -500}, {300, -250, 0}, {300, -310, 0}, 600, 300 + 60 * pixelsPerUnit(500)},
        // first person (P - 50, -h, 0) -> (P, -h, 0): right of the view is world -z
        {"first person, target", {250, -250, 0}, {300, -250, 0}, {300, -250, 0}, 600, 300},
        {"first person, -z", {250, -250, 0}, {300, -250, 0}, {300, -250, -10}, 600 + 10 * pixelsPerUnit(50), 300},
        {"first person, up", {250, -250, 0}, {300, -250, 0}, {300, -242, 0}, 600, 300 - 8 * pixelsPerUnit(50)},
        // chase (P - 200, -300, -300) -> (P, -h, 0) with h = 300: the view is level,
        // its right vector is (300, 0, -200) / 360.555
        {"chase, target", {100, -300, -300}, {300, -300, 0}, {300, -300, 0}, 600, 300},
        {"chase, right", {100, -300, -300}, {300, -300, 0},
         {static_cast<float>(300 + 60 * 300 / std::sqrt(130000.0)), -300,
          static_cast<float>(-60 * 200 / std::sqrt(130000.0))},
         600 + 60 * pixelsPerUnit(std::sqrt(130000.0)), 300},
        {"chase, up", {100, -300, -300}, {300, -300, 0}, {300, -240, 0}, 600,
         300 - 60 * pixelsPerUnit(std::sqrt(130000.0))},
        // chase looking down at the player in the middle of the band's upper half
        {"chase, from above", {100, -300, -300}, {300, -150, 0}, {300, -150, 0}, 600, 300},
    };
    for (const Case& c : cases) {
        kit::clearDrawScreen();
        kit::setCameraPositionAndTarget(c.eye, c.target);
        const double dx = c.point.x - c.eye.x, dy = c.point.y - c.eye.y, dz = c.point.z - c.eye.z;
        const float half = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz) / 150.0);
        drawMarker(c.point, half, kRed);
        double x = 0, y = 0;
        ASSERT_TRUE(centroidOf(readScreen(), kRed, x, y)) << c.name;
        EXPECT_NEAR(x, c.wantX, 1.0) << c.name;
        EXPECT_NEAR(y, c.wantY, 1.0) << c.name;
    }
}

TEST_F(Render3D, DepthTestHidesFartherPolygonsAndCanBeSwitchedOff) {
    lookFromFront();
    drawSquare(0, 0, 0, 50, kRed);
    drawSquare(0, 0, 100, 80, kBlue);  // farther, drawn later
    auto screen = readScreen();
    EXPECT_EQ(at(screen, 600, 300).r, 255);
    EXPECT_EQ(at(screen, 600, 300).b, 0);
    EXPECT_EQ(at(screen, 600 + 60, 300).b, 255) << "the farther square shows around the nearer one";

    kit::clearDrawScreen();
    kit::setDepthTest(0);
    drawSquare(0, 0, 0, 50, kRed);
    drawSquare(0, 0, 100, 80, kBlue);
    EXPECT_EQ(pixel(600, 300).b, 255) << "without the depth test the later square wins";

    // Depth writes off: the nearer square leaves no depth behind.
    kit::clearDrawScreen();
    kit::setDepthTest(1);
    kit::setDepthWrite(0);
    drawSquare(0, 0, 0, 50, kRed);
    drawSquare(0, 0, 100, 80, kBlue);
    EXPECT_EQ(pixel(600, 300).b, 255);

    // The clear resets depth even while depth writes are off.
    kit::setDepthWrite(1);
    drawSquare(0, 0, 0, 50, kRed);
    kit::setDepthWrite(0);
    kit::drawBox(0, 0, 10, 10, kit::colourValue(255, 255, 255), 1);
    glkit::rendererFlush();  // the last draw before the clear left depth writes off
    kit::clearDrawScreen();
    kit::setDepthWrite(1);
    drawSquare(0, 0, 100, 80, kBlue);
    EXPECT_EQ(pixel(600, 300).b, 255) << "depth of the previous frame";
}

TEST_F(Render3D, BackBufferSelectionResetsTheCamera) {
    kit::setCameraPositionAndTarget(Vec3{5000, 5000, 5000}, Vec3{5000, 5000, 6000});
    EXPECT_EQ(kit::setDrawTarget(kit::kBackBuffer), 0);
    EXPECT_EQ(kit::setDrawTarget(0), -1);
    kit::setCameraClip(10.0f, 20000.0f);
    // The default view faces +z, +y up, +x right, like every view.
    drawMarker(Vec3{600, 300, 0}, 3, kRed);
    drawMarker(Vec3{700, 400, 0}, 3, kBlue);
    const auto screen = readScreen();
    double rx = 0, ry = 0, bx = 0, by = 0;
    ASSERT_TRUE(centroidOf(screen, kRed, rx, ry));
    ASSERT_TRUE(centroidOf(screen, kBlue, bx, by));
    EXPECT_GT(bx, rx);
    EXPECT_LT(by, ry);
}

TEST_F(Render3D, PolygonsOfBothWindingsAreDrawnWithVertexColourAndBlend) {
    lookFromFront();
    // The quad's two triangles have opposite windings; both halves must show.
    drawSquare(0, 0, 0, 100, kGreen);
    auto screen = readScreen();
    const double k = pixelsPerUnit(500);
    EXPECT_EQ(at(screen, static_cast<int>(600 - 80 * k), static_cast<int>(300 - 80 * k)).g, 255);
    EXPECT_EQ(at(screen, static_cast<int>(600 + 80 * k), static_cast<int>(300 + 80 * k)).g, 255);
    EXPECT_EQ(at(screen, static_cast<int>(600 + 80 * k), static_cast<int>(300 - 80 * k)).g, 255);
    EXPECT_EQ(at(screen, static_cast<int>(600 - 80 * k), static_cast<int>(300 + 80 * k)).g, 255);

    // The ribbon's state: vertex alpha 200 under additive 230 over a grey box.
    kit::clearDrawScreen();
    kit::drawBox(0, 0, 1200, 600, kit::colourValue(50, 50, 50), 1);
    kit::setBlendMode(kit::kBlendAdd, 230);
    drawSquare(0, 0, 0, 100, kGreen, 200);
    kit::setBlendMode(kit::kBlendNone, 0);
    const Rgb got = pixel(600, 300);
    EXPECT_NEAR(got.r, 50, 1);
    EXPECT_NEAR(got.g, 50 + 255 * (200 / 255.0) * (230 / 255.0), 2);
    EXPECT_NEAR(got.b, 50, 1);
}

TEST_F(Render3D, DrawsKeepTheirOrderAroundTwoDimensionalDrawing) {
    lookFromFront();
    drawSquare(0, 0, 0, 50, kRed);
    kit::drawBox(590, 290, 610, 310, kit::colourValue(0, 0, 255), 1);  // 2D over the square
    drawSquare(0, 0, 10, 100, kGreen);  // farther than the red square, covers the box edge
    auto screen = readScreen();
    EXPECT_EQ(at(screen, 600, 300).b, 255) << "box drawn after the square";
    EXPECT_EQ(at(screen, 625, 300).r, 255) << "red square still in front of the green one";
    EXPECT_EQ(at(screen, 600 + 70, 300).g, 255);
}

// ---------------------------------------------------------------- models

const char kHeader[] = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";

// A white square of side 100 in the plane z = 0; `towardsMinusZ` picks the
// winding so that its outward normal points to -z (else +z).
std::string squareModel(bool towardsMinusZ, const char* material = "col(1.000 1.000 1.000 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00)") {
    std::string s = kHeader;
    s += "Material 1 {\r\n\t\"white\" shader(3) ";
    s += material;
    s += "\r\n}\r\nObject \"square\" {\r\n\tvertex 4 {\r\n"
         "\t\t-50.0 -50.0 0.0\r\n\t\t-50.0 50.0 0.0\r\n\t\t50.0 50.0 0.0\r\n\t\t50.0 -50.0 0.0\r\n\t}\r\n"
         "\tface 1 {\r\n";
    s += towardsMinusZ ? "\t\t4 V(3 2 1 0) M(0)\r\n" : "\t\t4 V(0 1 2 3) M(0)\r\n";
    s += "\t}\r\n}\r\nEof\r\n";
    return s;
}

int loadModelText(const std::string& name, const std::string& text) {
    const std::string path = RenderTest::tempPath(name.c_str());
    RenderTest::writeFile(path, text);
    return kit::loadModel(path.c_str());
}

TEST_F(Render3D, FaceTurnedTowardsTheLightIsLitFaceTurnedAwayOnlyAmbient) {
    const int towards = loadModelText("render_towards.mqo", squareModel(true));
    const int away = loadModelText("render_away.mqo", squareModel(false));
    ASSERT_GE(towards, 0x20000);
    ASSERT_GE(away, 0x20000);
    lookFromFront();
    kit::setModelPosition(towards, Vec3{-100, 0, 0});
    kit::setModelPosition(away, Vec3{100, 0, 0});
    kit::drawModel(towards);
    kit::drawModel(away);
    const auto screen = readScreen();
    const double k = pixelsPerUnit(500);
    const Rgb lit = at(screen, static_cast<int>(600 - 100 * k), 300);
    const Rgb dark = at(screen, static_cast<int>(600 + 100 * k), 300);
    // Light comes from (-1, 1, -1): n·l = 1/√3 for the -z face, nothing for the +z face.
    const double ambient = 0.6 * 0.33, diffuse = 0.8 / std::sqrt(3.0);
    EXPECT_NEAR(lit.r, 255 * (ambient + diffuse), 3);
    EXPECT_NEAR(dark.r, 255 * ambient, 3);
    EXPECT_EQ(lit.r, lit.g);
    EXPECT_EQ(lit.r, lit.b);
    EXPECT_GT(lit.r, dark.r + 80);
}

// A square of side 100 facing -z, cut into `cells` x `cells` squares (5 x 5:
// 50 triangles, as many as the models drawn by the hundred): the top rows
// in one emissive colour, the bottom row in another.
std::string gridModel(const char* top, const char* bottom, int cells = 5) {
    std::string s = kHeader;
    s += "Material 2 {\r\n";
    for (const char* colour : {top, bottom}) {
        s += "\t\"m\" shader(3) col(";
        s += colour;
        s += " 1.000) dif(0.000) amb(0.000) emi(1.000) spc(0.000) power(5.00)\r\n";
    }
    const int side = cells + 1;
    const double step = 100.0 / cells;
    s += "}\r\nObject \"grid\" {\r\n\tvertex " + std::to_string(side * side) + " {\r\n";
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            s += "\t\t" + std::to_string(-50 + step * i) + " " + std::to_string(-50 + step * j) + " 0\r\n";
    s += "\t}\r\n\tface " + std::to_string(cells * cells) + " {\r\n";
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            // Outward normal to -z, as squareModel(true) turns its corners.
            s += "\t\t4 V(" + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) + " " +
                 std::to_string(a) + ") M(" + (j == 0 ? "1" : "0") + ")\r\n";
        }
    s += "\t}\r\n}\r\nEof\r\n";
    return s;
}

// A model of many faces that all turn outwards is drawn from the front
// only, and where it is a few pixels across it is drawn as one face in the
// average colour of what it shows: the picture of its many triangles at a
// fraction of their cost.
TEST_F(Render3D, ManyFacedModelsCullTheirBackAndTurnIntoAStandInFarAway) {
    const int model = loadModelText("render_grid.mqo", gridModel("1.000 0.000 0.000", "0.000 0.000 1.000"));
    ASSERT_GE(model, 0x20000);
    lookFromFront();
    kit::setModelPosition(model, Vec3{-150, 0, 0});
    kit::drawModel(model);
    kit::setModelPosition(model, Vec3{150, 0, 0});
    kit::setModelRotation(model, Vec3{0, 3.14159265f, 0});   // its back to the camera
    kit::drawModel(model);
    auto screen = readScreen();
    const double k = pixelsPerUnit(500);
    EXPECT_EQ(at(screen, static_cast<int>(600 - 150 * k), 300).r, 255);
    EXPECT_EQ(at(screen, static_cast<int>(600 - 150 * k), static_cast<int>(300 + 40 * k)).b, 255) << "bottom row";
    const Rgb back = at(screen, static_cast<int>(600 + 150 * k), 300);
    EXPECT_EQ(back.r + back.g + back.b, 0) << "back faces culled";

    // Its bounding sphere is about 73,500 / distance pixels across. 15000
    // away (about 5 pixels, under the stand-in size) every pixel of it is the
    // mix of four parts red and one part blue; 7500 away (about 10 pixels,
    // under twice that size) it is still drawn in full, its own pure red.
    struct Case {
        float z;
        bool standIn;
    } cases[] = {{14500, true}, {7000, false}};
    kit::setModelRotation(model, Vec3{0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        kit::clearDrawScreen();
        kit::setModelPosition(model, Vec3{0, 0, c.z});
        kit::drawModel(model);
        screen = readScreen();
        int inked = 0, pureRed = 0;
        for (int y = 290; y < 310; ++y)
            for (int x = 590; x < 610; ++x) {
                const Rgb p = at(screen, x, y);
                if (p.r + p.g + p.b == 0) continue;
                ++inked;
                if (p.r >= 250 && p.b <= 5) ++pureRed;
                if (!c.standIn) continue;
                EXPECT_NEAR(p.r, 204, 4) << x << ", " << y;
                EXPECT_NEAR(p.b, 51, 4) << x << ", " << y;
            }
        EXPECT_GE(inked, 9);
        EXPECT_LE(inked, 100);
        if (!c.standIn) {
            EXPECT_GE(pureRed, 9) << "drawn as its stand-in too soon";
        }
    }
}

// A large model (a backdrop, cut into pieces culled on their own) whose
// faces all turn one way is drawn from the front only as well: seen from
// behind, nothing of it is drawn.
TEST_F(Render3D, LargeModelsCullTheirBackToo) {
    const int model = loadModelText("render_big_grid.mqo", gridModel("1.000 0.000 0.000", "0.000 0.000 1.000", 40));
    ASSERT_GE(model, 0x20000);
    lookFromFront();
    kit::setModelPosition(model, Vec3{-150, 0, 0});
    kit::drawModel(model);
    kit::setModelPosition(model, Vec3{150, 0, 0});
    kit::setModelRotation(model, Vec3{0, 3.14159265f, 0});
    kit::drawModel(model);
    const auto screen = readScreen();
    const double k = pixelsPerUnit(500);
    EXPECT_EQ(at(screen, static_cast<int>(600 - 150 * k), 300).r, 255) << "front drawn";
    const Rgb back = at(screen, static_cast<int>(600 + 150 * k), 300);
    EXPECT_EQ(back.r + back.g + back.b, 0) << "back faces culled";
}

TEST_F(Render3D, ModelsDrawEveryPlacementWithTheirRotationAndIgnoreTheBlendState) {
    const int model = loadModelText("render_place.mqo",
        squareModel(true, "col(1.000 0.000 0.000 1.000) dif(0.000) amb(0.000) emi(1.000) spc(0.000) power(5.00)"));
    ASSERT_GE(model, 0x20000);
    lookFromFront();
    kit::setBlendMode(kit::kBlendAdd, 0);  // would hide anything that heeds it
    kit::setModelRotation(model, Vec3{0, 0, 0});
    const double k = pixelsPerUnit(500);
    const float xs[3] = {-300, 0, 300};
    for (float x : xs) {
        kit::setModelPosition(model, Vec3{x, 0, 0});
        kit::drawModel(model);
    }
    // A quarter turn about y stands the square edge-on: it must vanish.
    kit::setModelPosition(model, Vec3{0, 150, 0});
    kit::setModelRotation(model, Vec3{0, 3.14159265f / 2, 0});
    kit::drawModel(model);
    // A quarter turn about z keeps it facing the camera.
    kit::setModelPosition(model, Vec3{0, -150, 0});
    kit::setModelRotation(model, Vec3{0, 0, 3.14159265f / 2});
    kit::drawModel(model);
    const auto screen = readScreen();
    for (float x : xs) EXPECT_EQ(at(screen, static_cast<int>(600 + x * k), 300).r, 255) << "placement at " << x;
    EXPECT_EQ(at(screen, static_cast<int>(600 + 30 * k), static_cast<int>(300 - 150 * k)).r, 0);
    EXPECT_EQ(at(screen, static_cast<int>(600 + 30 * k), static_cast<int>(300 + 150 * k)).r, 255);
}

// Models are held back to be drawn together, and 2D drawing between them may
// be held back with them; whatever the grouping, each pixel shows the later call.
TEST_F(Render3D, ModelsAndTwoDimensionalDrawingShowInTheOrderCalled) {
    const int model = loadModelText("render_order.mqo",
        squareModel(true, "col(1.000 0.000 0.000 1.000) dif(0.000) amb(0.000) emi(1.000) spc(0.000) power(5.00)"));
    ASSERT_GE(model, 0x20000);
    lookFromFront();
    const double k = pixelsPerUnit(500);
    const int left = static_cast<int>(600 - 300 * k), right = static_cast<int>(600 + 300 * k);
    const Colour blue = kit::colourValue(0, 0, 255), green = kit::colourValue(0, 255, 0);
    kit::setModelPosition(model, Vec3{-300, 0, 0});
    kit::drawModel(model);                                      // the left square
    kit::drawBox(left - 10, 290, left + 10, 310, blue, 1);      // on it
    kit::drawBox(520, 295, 680, 305, blue, 1);                  // across the middle
    kit::setModelPosition(model, Vec3{0, 0, 0});
    kit::drawModel(model);                                      // on the middle of that bar
    kit::setModelPosition(model, Vec3{300, 0, 0});
    kit::drawModel(model);                                      // the right square, clear of all 2D
    kit::drawBox(right - 10, 290, right + 10, 310, green, 1);   // on it
    const auto screen = readScreen();
    EXPECT_EQ(at(screen, left, 300).b, 255) << "box over the square before it";
    EXPECT_EQ(at(screen, left + 30, 300).r, 255);
    EXPECT_EQ(at(screen, 600, 300).r, 255) << "square over the bar before it";
    EXPECT_EQ(at(screen, 525, 300).b, 255);
    EXPECT_EQ(at(screen, 675, 300).b, 255);
    EXPECT_EQ(at(screen, right, 300).g, 255) << "box over the square before it";
    EXPECT_EQ(at(screen, right + 30, 300).r, 255);
}

TEST_F(Render3D, ModelReachingIntoTheViewIsDrawnAndDepthTestedAgainstPolygons) {
    // A long bar whose centre lies outside the view while its end reaches in.
    std::string bar = kHeader;
    bar += "Material 1 {\r\n\t\"m\" col(0.000 1.000 0.000 1.000) dif(0.000) amb(0.000) emi(1.000) spc(0.0) power(5.0)\r\n}\r\n"
           "Object \"bar\" {\r\n\tvertex 4 {\r\n"
           "\t\t200.0 -20.0 0.0\r\n\t\t200.0 20.0 0.0\r\n\t\t2200.0 20.0 0.0\r\n\t\t2200.0 -20.0 0.0\r\n\t}\r\n"
           "\tface 1 {\r\n\t\t4 V(3 2 1 0) M(0)\r\n\t}\r\n}\r\nEof\r\n";
    const int model = loadModelText("render_bar.mqo", bar);
    ASSERT_GE(model, 0x20000);
    lookFromFront();
    kit::setModelPosition(model, Vec3{0, 0, 0});
    kit::drawModel(model);
    drawSquare(300, 0, 50, 60, kBlue);   // behind the bar, drawn later
    drawSquare(-300, 0, 50, 60, kBlue);  // beside it
    const auto screen = readScreen();
    const double k = pixelsPerUnit(500);
    EXPECT_EQ(at(screen, static_cast<int>(600 + 300 * k), 300).g, 255);
    EXPECT_EQ(at(screen, static_cast<int>(600 + 300 * k), 300).b, 0);
    EXPECT_EQ(at(screen, static_cast<int>(600 - 300 * k), 300).b, 255);
}

// A wide wall of 60 columns x 40 rows of quads, 100 x 5 units each, between
// x = -3000 and 3000, y = -100 and 100: large enough to be drawn in culled
// pieces. Even columns use the red material, odd ones the blue. It faces the
// camera of lookFromFront, or away from it.
std::string wallModel(bool towardsCamera) {
    std::string s = kHeader;
    s += "Material 2 {\r\n"
         "\t\"red\" col(1.000 0.000 0.000 1.000) dif(0.000) amb(0.000) emi(1.000) spc(0.000) power(5.00)\r\n"
         "\t\"blue\" col(0.000 0.000 1.000 1.000) dif(0.000) amb(0.000) emi(1.000) spc(0.000) power(5.00)\r\n"
         "}\r\nObject \"wall\" {\r\n\tvertex " + std::to_string(61 * 41) + " {\r\n";
    for (int r = 0; r <= 40; ++r)
        for (int c = 0; c <= 60; ++c)
            s += "\t\t" + std::to_string(-3000 + 100 * c) + ".0 " + std::to_string(-100 + 5 * r) + ".0 0.0\r\n";
    s += "\t}\r\n\tface " + std::to_string(60 * 40) + " {\r\n";
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 60; ++c) {
            const int v = r * 61 + c;
            const int turn[4] = {v, v + 61, v + 62, v + 1};
            s += "\t\t4 V(";
            for (int i = 0; i < 4; ++i) s += std::to_string(turn[towardsCamera ? 3 - i : i]) + (i < 3 ? " " : "");
            s += ") M(" + std::to_string(c % 2) + ")\r\n";
        }
    s += "\t}\r\n}\r\nEof\r\n";
    return s;
}

TEST_F(Render3D, LargeModelIsDrawnWholeWhereverItIsSeenFrom) {
    const int wall = loadModelText("render_wall.mqo", wallModel(true));
    ASSERT_GE(wall, 0x20000);
    // Turned round, the wall built facing away faces the camera.
    const int backwards = loadModelText("render_wall_back.mqo", wallModel(false));
    ASSERT_GE(backwards, 0x20000);
    struct Case {
        const char* name;
        float shiftX;     // model position x
        float turnY;      // rotation about y
    } const cases[] = {{"centred", 0, 0}, {"shifted", 1234, 0}, {"turned round", -777, 3.14159265f}};
    const double k = pixelsPerUnit(500);
    for (const Case& c : cases) {
        const int model = c.turnY != 0 ? backwards : wall;
        kit::clearDrawScreen();
        lookFromFront();
        kit::setModelPosition(model, Vec3{c.shiftX, 0, 0});
        kit::setModelRotation(model, Vec3{0, c.turnY, 0});
        kit::drawModel(model);
        const auto screen = readScreen();
        int checked = 0;
        for (int px = 2; px < 1200; px += 7) {
            const double worldX = (px + 0.5 - 600) / k;
            // Model x of this point (a half turn about y mirrors x).
            const double modelX = c.turnY != 0 ? -(worldX - c.shiftX) : worldX - c.shiftX;
            const double column = (modelX + 3000) / 100;
            if (std::abs(column - std::round(column)) < 0.05) continue;  // too near a seam
            const bool red = static_cast<int>(std::floor(column)) % 2 == 0;
            const Rgb got = at(screen, px, 300);
            EXPECT_EQ(got.r, red ? 255 : 0) << c.name << " at x " << px;
            EXPECT_EQ(got.b, red ? 0 : 255) << c.name << " at x " << px;
            ++checked;
        }
        EXPECT_GT(checked, 100);
        EXPECT_EQ(at(screen, 600, static_cast<int>(300 - 110 * k)).r, 0) << c.name << ": above the wall";
    }
}

TEST_F(Render3D, BrokenModelsFailToLoadAndBadHandlesAreRefused) {
    const std::string good = squareModel(true);
    EXPECT_EQ(loadModelText("render_garbage.mqo", "no model here\r\n"), -1);
    EXPECT_EQ(loadModelText("render_truncated.mqo", good.substr(0, good.size() / 2)), -1);
    std::string badIndex = good;
    badIndex.replace(badIndex.find("V(3 2 1 0)"), 10, "V(3 2 1 9)");
    EXPECT_EQ(loadModelText("render_bad_index.mqo", badIndex), -1);
    EXPECT_EQ(kit::loadModel(tempPath("render_missing.mqo").c_str()), -1);
    EXPECT_EQ(kit::loadModel(nullptr), -1);
    EXPECT_EQ(kit::drawModel(-1), -1);
    EXPECT_EQ(kit::drawModel(0x20000 + 4000), -1);
    EXPECT_EQ(kit::setModelPosition(0x40000, Vec3{0, 0, 0}), -1);
    EXPECT_EQ(kit::setModelRotation(-1, Vec3{0, 0, 0}), -1);
    EXPECT_EQ(kit::drawPolygons3D(nullptr, 2, -1, 1), -1);
}

}  // namespace
