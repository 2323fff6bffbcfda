// The asset generator: every file of DATA and the icons, built from code.
// Everything here is deterministic: the same bytes on every run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

using Bytes = std::vector<std::uint8_t>;

// Small fixed-seed generator (xorshift32), so no output depends on the time or
// on a library's distribution code.
struct Rng {
    std::uint32_t state;
    explicit Rng(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }       // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    double signedUnit() { return unit() * 2.0 - 1.0; }                 // [-1, 1)
};

// ---- models (Metasequoia text) ----

struct MeshMaterial {
    std::string name;
    float col[4];
    float dif, amb, emi, spc, power;
};

struct MeshFace {
    int count;  // 3 or 4
    int v[4];
    int material;
};

struct Mesh {
    std::vector<MeshMaterial> materials;
    std::vector<std::array<float, 3>> vertices;
    std::vector<MeshFace> faces;

    int material(const std::string& name, float r, float g, float b, float dif, float amb,
                 float emi, float spc = 0.0f, float power = 5.0f);
    int vertex(double x, double y, double z);
    // Corners in file order: the face shows towards (c - a) x (b - a), as
    // Metasequoia reads it (see mesh_util.h for helpers that pick the order).
    void tri(int a, int b, int c, int m);
    void quad(int a, int b, int c, int d, int m);
    // Axis-aligned box; `sides` is a bit set of faces to emit (see BoxSide).
    void box(double x0, double y0, double z0, double x1, double y1, double z1, int m,
             int sides = 63);
    int triangleCount() const;
};

enum BoxSide { kLeft = 1, kRight = 2, kBottom = 4, kTop = 8, kFront = 16, kBack = 32 };

std::string mqoText(const Mesh& mesh);

Mesh blockMesh(int stage);      // stage 0..3
Mesh coinMesh();
Mesh backdropMesh(int stage);   // stage 0..3

// ---- sounds ----

constexpr int kSampleRate = 44100;

struct Sound {
    std::vector<float> samples;  // mono, nominally -1..1
};

Bytes wavBytes(const Sound& sound);  // RIFF WAVE, PCM 16-bit mono 44.1 kHz

Sound readySound();
Sound goSound();
Sound startSound();
Sound coinSound();
Sound overSound();
Sound jumpSound(int index);  // 0..3, rising pitch
Sound musicLoop();

// Music timing, shared with the tests: the loop is a whole number of beats.
constexpr int kMusicBpm = 125;
constexpr int kSamplesPerBeat = kSampleRate * 60 / kMusicBpm;  // 21168, exact
constexpr int kMusicBars = 32;
constexpr int kMusicSamples = kSamplesPerBeat * 4 * kMusicBars;

// ---- images ----

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, top row first
};

Bytes encodePng(const Image& image);                 // RGBA, 8-bit
Bytes encodeJpeg(const Image& image, int quality);   // alpha dropped

Image titleBackground();  // 1200 x 600
Image titleLogo();        // about 800 x 200, alpha
Image enterPrompt();      // about 600 x 100, alpha

// Finds a font file through fontconfig (e.g. "DejaVu Sans:bold"); empty if none.
std::string findFontFile(const char* pattern);

// ---- icon ----

// The window icon compiled into the game is 48 px; the desktop's menus get
// the same picture at these sizes too (tools/assetgen/CMakeLists.txt lists
// the files they make).
constexpr int kWindowIconSize = 48;
constexpr int kDesktopIconSizes[] = {48, 128, 256};

Image iconImage(int size = kWindowIconSize);     // size x size RGBA
// The browser's home-screen icons: the icon at these sizes, and a maskable one
// (opaque, the tile's picture in its middle 70 %, inside the circle of 80 % any mask keeps).
constexpr int kWebIconSizes[] = {192, 512};
constexpr int kWebMaskableIconSize = 512;
Image maskableIconImage(int size);
std::string iconInitialiser(const Image& icon);  // "r,g,b,a,..." rows top first
// The Windows .ico file of the pictures given (the icon drawn at each size
// Windows shows, largest first): 32-bit images, each with its mask.
Bytes iconFile(const std::vector<Image>& pictures);

// ---- everything ----

struct OutputFile {
    std::string name;  // file name inside DATA
    Bytes bytes;
};

// All files of DATA, in the order they are written. Throws std::runtime_error
// when something cannot be made (no font, an encoder failure).
std::vector<OutputFile> generateDataFiles();

// The save record a first run starts from: no scores, no plays, and the x
// positions of the result screens' texts set so they stand centred.
struct TextAnchorX {
    int index;
    int x;
};
extern const TextAnchorX kFirstSaveAnchors[8];
std::vector<std::uint8_t> firstSaveRecord();

}  // namespace assetgen
