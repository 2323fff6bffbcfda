// The game's only door to the outside world: window, frame, assets, 2D and
// 3D drawing, sound, keys, clock, random numbers and capture.
//
// Contract kept by every backend:
//  - resources are plain integer handles; -1 means a failed load;
//  - every operation is harmless on an invalid handle (it returns -1);
//  - drawing state (blend mode and parameter) persists across calls and frames;
//  - text arguments are Shift-JIS byte strings.
//
// Each section says which folder implements it (src/platform/README.md);
// "the backend" is this build's folder under backends/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/icon_id.h"
#include "platform/core/printf_checked.h"

struct Vec3 {
    float x, y, z;
};

// Components are computed in double precision by the caller and narrowed here.
inline Vec3 makeVec3(double x, double y, double z) {
    return Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// 4-byte colour record, stored blue, green, red, alpha (an ARGB word in memory).
struct ColourRecord {
    std::uint8_t b, g, r, a;
};
static_assert(sizeof(ColourRecord) == 4);

// Vertex of untextured 3D triangles: position, normal, diffuse, specular and
// two texture coordinate sets, 48 bytes in this order.
struct RibbonVertex {
    Vec3 position;
    Vec3 normal;
    ColourRecord diffuse;
    ColourRecord specular;
    float u, v;
    float su, sv;
};
static_assert(sizeof(RibbonVertex) == 48);
static_assert(offsetof(RibbonVertex, position) == 0);
static_assert(offsetof(RibbonVertex, normal) == 12);
static_assert(offsetof(RibbonVertex, diffuse) == 24);
static_assert(offsetof(RibbonVertex, specular) == 28);
static_assert(offsetof(RibbonVertex, u) == 32);
static_assert(offsetof(RibbonVertex, su) == 40);

// Screen colour value as returned by colourValue: 0x00RRGGBB.
using Colour = std::uint32_t;

struct DateTime {
    int year, month, day, hour, minute, second;
};

namespace kit {

constexpr int kBackBuffer = -2;   // draw target id of the back buffer

constexpr int kAnotherCopy = -2;  // initKit, lockFile: another copy of the game holds it
constexpr int kNameTaken = -2;    // SaveDrawScreen: a file of that name exists, left untouched

constexpr int kBlendNone = 0;
constexpr int kBlendAlpha = 1;
constexpr int kBlendAdd = 2;

constexpr int kPlayOnce = 1;      // play in the background, once
constexpr int kPlayLoop = 3;      // play in the background, looped

constexpr int kFontAntialiasEdge8x8 = 35;  // anti-aliased, 8x8 supersampled, outlined

constexpr int kWindowIcon = KESTRAVON_ICON_ID;  // setWindowIcon: the game's own icon

// Keyboard scan codes (DirectInput numbering).
constexpr int kKeyEnter = 28;
constexpr int kKeyLeftShift = 42;
constexpr int kKeyV = 47;
constexpr int kKeyRightShift = 54;
constexpr int kKeySpace = 57;
constexpr int kKeyF1 = 59;
constexpr int kKeyEscape = 1;

// --- system -----------------------------------------------------------------
// The window request in core/; the window, its messages and tellPlayer in the
// backend; the sudden-end writer's registry in core/.
int setGraphicsMode(int width, int height, int colourBits, int refreshRate);
int setLogFile(int enabled);
int setWindowText(const char* shiftJisText);
int setWindowIcon(int resourceId);
int ChangeWindowMode(int windowed);
// 0 on success; kAnotherCopy when a copy with the same window text runs on this
// desktop (nothing is said); -1 when the window cannot be made (no display, no
// OpenGL 3.3), after telling the player why.
int initKit();
int processMessages();    // 0 normally, -1 once the window has been closed
int shutdownKit();         // also releases the locks taken with lockFile
// Tells the player one line: on stderr, or in a message box where there is no terminal.
int tellPlayer(const char* text);
// Answers what the player asked the command line for (the help, the version,
// a run's link), text without its last line end: on stdout. A Windows game has no console of its own: it writes
// to the one it was started from, and with none (a shortcut, Explorer) shows
// the text in a message box, putting it on the clipboard too when `copyable`
// (a link is there to be pasted). 0 once the player has it.
int answerPlayer(const char* text, int copyable);
// What the game writes when its run ends at once, without the frame loop
// coming back (the display connection is lost): the backend calls it, once,
// then ends the process. nullptr: nothing to write.
void setSuddenEndWriter(void (*writeRecords)());

// --- frame ------------------------------------------------------------------
// gl/; the swap in the backend.
int setDrawTarget(int screen);   // also resets the camera to the default projection
int clearDrawScreen();           // black, depth buffer reset
int presentFrame();              // shows the back buffer; paced to 60 frames a second
// Frames `times` as fast as that (a watched run's fast forward); 1 again for
// the normal pace.
void setFrameSpeed(int times);
// 0 when nothing drawn is ever shown or kept (a run simulated for its result
// alone): drawing that changes no state may then be left out. 1 otherwise.
int drawingSeen();

// --- assets -----------------------------------------------------------------
// Fonts, models and images in gl/, sounds in audio/, the reading ahead in
// assets/ (started by the backend).
// Begins reading and decoding these asset files in the background, so that the
// window's start overlaps that work; the loads below then find them done, and
// work the same without it. Made before initKit.
int prefetchAssets(const char* const* paths, int count);
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType,
                       int charSet, int edgeSize, int italic, int handle);
int loadModel(const char* path);
int loadSound(const char* path, int bufferCount, int handle);
int loadImage(const char* path, int flag);

// --- 2D ---------------------------------------------------------------------
// gl/.
Colour colourValue(int red, int green, int blue);
int setBlendMode(int mode, int param);
// Filled box from (x1, y1) to (x2, y2); right and bottom edges exclusive.
int drawBox(int x1, int y1, int x2, int y2, Colour colour, int filled);
// The image's top-left, top-right, bottom-right, bottom-left corners go to the four points.
int drawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                  int image, int transparent);
int drawImageRotated(int centreX, int centreY, double scale, double angle, int image,
                     int transparent, int mirror);
// printf-style formatting (bounded; "%.Nf" rounds an exact half away from zero),
// Shift-JIS bytes, placed by the text's top-left corner.
int drawFormatText(int x, int y, Colour colour, int font, const char* format, ...)
    KESTRAVON_PRINTF(5, 6);

// --- 3D ---------------------------------------------------------------------
// gl/.
int setDepthTest(int enabled);
int setDepthWrite(int enabled);
int setCameraClip(float nearClip, float farClip);
// Left-handed look-at with +y up.
int setCameraPositionAndTarget(Vec3 position, Vec3 target);
int setModelPosition(int model, Vec3 position);
int setModelRotation(int model, Vec3 anglesXYZ);
int drawModel(int model);
// Untextured triangles with vertex colours in the current blend state, no culling.
int drawPolygons3D(const RibbonVertex* vertices, int triangleCount, int texture,
                   int transparent);
ColourRecord colourRecord(int red, int green, int blue, int alpha);

// --- sound ------------------------------------------------------------------
// audio/, over the backend's output.
// Each request restarts the next of the sound's buffers in turn.
int playSound(int sound, int playType, int fromStart);
int setSoundVolume(int sound, int volume);   // 0 (silent) .. 255 (full)

// --- input, time, chance --------------------------------------------------------
// Keys in core/ (the frame's snapshot), filled by the backend; the date in
// backends/posix/ (Windows: its backend); the generator in core/, seeded by
// the backend.
// The keys as this frame's processMessages left them, the same for a whole
// frame (core/key_snapshot.h): 1 while down, 0 while up, and a key pressed
// and let go since the frame before reads 1 in this frame only, so no tap is
// lost. The window's keys, F11 and the Enter of Alt+Enter (full screen),
// read 0.
int keyDown(int scanCode);
// A watched run's keys: from now on keyDown answers for these scan codes from
// `downBits` (bit i: scanCodes[i] down), not from the snapshot; nullptr gives
// the devices back. The other keys (the window's) stay the devices'.
void replaceKeys(const int* scanCodes, int count, unsigned downBits);
int readDateTime(DateTime* out);
int randomInt(int n);                        // uniform on 0..n inclusive
// The seed the generator was last given: at initKit from the clock, or by
// seedRandom (a run played again, a daily course).
std::uint32_t randomSeed();
void seedRandom(std::uint32_t seed);

// --- files ------------------------------------------------------------------
// records/ over the system's files (backends/posix/, backends/windows/os/);
// the browser's storage in backends/web/.
// An exclusive lock on the file (created empty when missing), held until
// shutdownKit or the end of the process: 0 held, kAnotherCopy when another
// process holds it, -1 when it cannot be taken here (a read-only folder).
int lockFile(const char* path);
// Replaces the file with exactly these bytes, all or nothing: a reader sees
// the old file or the new one, never a part. On POSIX systems a symbolic
// link is written through to the file it points at; Windows replaces the
// link itself. 0 on success; on failure -1, errno says why where the system
// tells, and the old file is left as it was (as is a file its owner made
// read-only).
int writeWholeFile(const char* path, const void* bytes, std::size_t byteCount);

// Makes the folder when it is missing: 0 when it is there afterwards, -1
// (errno says why) when it cannot be.
int makeFolder(const char* path);

// --- capture ----------------------------------------------------------------
// gl/.
// Saves the rectangle of the draw target as a new file; save type 0 is a
// 24-bit BMP. An existing file is never replaced: kNameTaken, nothing written.
int SaveDrawScreen(int x1, int y1, int x2, int y2, const char* fileName, int saveType,
                   int jpegQuality, int jpegSample2x1, int pngCompression);

}  // namespace kit
