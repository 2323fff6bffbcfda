#include "platform/kit.h"
#include "platform/sdl/sdl_internal.h"

namespace sdlkit {
bool rendererInit() { return false; }
void rendererShutdown() {}
void rendererFlush() {}
unsigned createTexture(int, int, const void*) { return 0; }
void updateTexture(unsigned, int, int, int, int, const void*) {}
void deleteTexture(unsigned) {}
void drawTriangles2D(unsigned, const Vertex2D*, int) {}
}  // namespace sdlkit

namespace kit {
int setDrawTarget(int) { return -1; }
int clearDrawScreen() { return -1; }
int loadModel(const char*) { return -1; }
int loadImage(const char*, int) { return -1; }
Colour colourValue(int r, int g, int b) {
    return (static_cast<Colour>(r & 0xFF) << 16) | (static_cast<Colour>(g & 0xFF) << 8) |
           static_cast<Colour>(b & 0xFF);
}
int setBlendMode(int, int) { return -1; }
int drawBox(int, int, int, int, Colour, int) { return -1; }
int drawImageQuad(int, int, int, int, int, int, int, int, int, int) { return -1; }
int drawImageRotated(int, int, double, double, int, int, int) { return -1; }
int setDepthTest(int) { return -1; }
int setDepthWrite(int) { return -1; }
int setCameraClip(float, float) { return -1; }
int setCameraPositionAndTarget(Vec3, Vec3) { return -1; }
int setModelPosition(int, Vec3) { return -1; }
int setModelRotation(int, Vec3) { return -1; }
int drawModel(int) { return -1; }
int drawPolygons3D(const RibbonVertex*, int, int, int) { return -1; }
ColourRecord colourRecord(int r, int g, int b, int a) {
    return ColourRecord{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                        static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(a)};
}
int SaveDrawScreen(int, int, int, int, const char*, int, int, int, int) { return -1; }
}  // namespace kit
