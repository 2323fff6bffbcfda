/*
 * Answers the kit's calls without a window or a sound device: they note their arguments in a list,
 * keep the state that later answers depend on, and return a result code or handle. The headless
 * functions are the controlling side, which resets the state, feeds in keys and close requests,
 * and reads the recorded calls back. A run goes reset, initKit, then processMessages once per
 * iteration; that call moves the counter by which scripted keys, closing and a lost display are
 * timed. In quiet mode the frequent drawing and sound calls return without recording.
 */
#include "platform/backends/headless/headless_kit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "platform/assets/asset_folder.h"
#include "platform/assets/formats/bmp.h"
#include "platform/core/random.h"
#include "platform/core/replaced_keys.h"
#include "platform/core/shiftjis.h"
#include "platform/core/sudden_end.h"
#include "platform/core/text_format.h"
#include "platform/records/files.h"

namespace {

enum Kind { kFont = 1, kModel = 2, kSound = 3, kImage = 4 };
// A handle is its kind times this stride plus a running index: the first font is 0x10000, the
// third sound 0x30002. Dividing by the stride gives the kind back.
constexpr int kHandleStride = 0x10000;

struct ModelState {
    Vec3 position{0, 0, 0};
    Vec3 rotation{0, 0, 0};
};

// Everything one run remembers. reset replaces it as a whole, so a field added here starts from
// its default in the next run without further code.
struct State {
    headless::Options options;
    std::vector<headless::Call> calls;
    std::vector<int> keys;
    std::vector<headless::KeyHold> script;
    int iteration = 0;
    bool closeRequested = false;
    bool initialised = false;
    bool shutDown = false;
    int blendMode = 0;
    int blendParam = 0;
    bool depthTest = false;
    bool depthWrite = false;
    float nearClip = 10.0f;
    float farClip = 20000.0f;
    Vec3 cameraPosition{0, 0, 0};
    Vec3 cameraTarget{0, 0, 1};
    KitRandom random;
    // Doubles as the register of issued handles: a handle missing here is invalid, whatever its
    // number.
    std::map<int, std::string> paths;
    std::map<int, ModelState> models;
    // Holds only volumes that were set; a sound without an entry reads back as 255.
    std::map<int, int> volumes;
    // Indexed by Kind, which starts at 1, so slot 0 stays unused.
    int nextIndex[5] = {0, 0, 0, 0, 0};
};

// One state per thread: runs on different threads don't see each other's calls, keys or handles,
// and a thread that reads results must be the one that made the calls.
State& st() {
    thread_local State s;
    return s;
}

// Kept apart from the state, so the calls that return at once ask nothing more.
thread_local bool quietKit = false;
bool quiet() { return quietKit; }

// Appends a call and returns it, so the caller can add text or a handle. The reference holds only
// until the next record, which may move the list, so finish with it first. Arguments beyond the
// twelfth are dropped.
headless::Call& record(const char* op, std::initializer_list<double> args) {
    State& s = st();
    headless::Call& c = s.calls.emplace_back();
    c.op = op;
    for (double a : args) {
        if (c.argCount < 12) c.args[c.argCount++] = a;
    }
    // The blending in force is stored with each call, so a drawing call can be checked without
    // searching back for the last setBlendMode.
    c.blendMode = s.blendMode;
    c.blendParam = s.blendParam;
    return c;
}

// Negative handles, such as the -1 of a failed load, get kind 0, which no asset has.
int kindOf(int handle) { return handle < 0 ? 0 : handle / kHandleStride; }
bool valid(int handle, Kind kind) {
    return kindOf(handle) == kind && st().paths.count(handle) != 0;
}

// A folder of that name does not count, only a regular file.
bool fileExists(const char* path) {
    struct stat info {};
    return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Indices only count up within a run, so loading the same path twice gives two handles, and no
// handle is used again before reset.
int issue(Kind kind, const char* path) {
    State& s = st();
    const int handle = kind * kHandleStride + s.nextIndex[kind]++;
    s.paths[handle] = path ? path : "";
    return handle;
}

int clampParam(int p) { return p < 0 ? 0 : (p > 255 ? 255 : p); }

}  // namespace

namespace headless {

// Call before a run. It drops recorded calls, handles, keys and the close request, and sets the
// iteration back to 0. Pointers obtained from callsOf are dead afterwards.
void reset(const Options& options) {
    State& s = st();
    s = State{};
    s.options = options;
    // The copy of the flag lives outside State, so it has to be set here as well or the early
    // returns would follow the previous run.
    quietKit = options.quiet;
    s.random.seed(options.seed);
    if (!options.quiet) s.calls.reserve(1 << 16);
}

const std::vector<Call>& calls() { return st().calls; }
void clearCalls() { st().calls.clear(); }

// The pointers lead into the recorded list itself. Recording another call may move that list, and
// clearCalls or reset empties it, so use them before going on.
std::vector<const Call*> callsOf(const char* op) {
    std::vector<const Call*> out;
    for (const Call& c : st().calls) {
        if (std::strcmp(c.op, op) == 0) out.push_back(&c);
    }
    return out;
}

void setKeys(std::initializer_list<int> scanCodes) { st().keys.assign(scanCodes); }
void setKeys(const std::vector<int>& scanCodes) { st().keys = scanCodes; }
// Bit i stands for scanCodes[i]: bits = 5 holds the first and third keys and releases the others.
// count must not exceed the number of bits in an unsigned.
void setKeyBits(const int* scanCodes, int count, unsigned bits) {
    std::vector<int>& keys = st().keys;
    keys.clear();
    for (int i = 0; i < count; ++i) {
        if (bits & (1u << i)) keys.push_back(scanCodes[i]);
    }
}
// Scripted keys add to those given to setKeys; neither replaces the other.
void setKeyScript(std::vector<KeyHold> script) { st().script = std::move(script); }
int iteration() { return st().iteration; }
void requestClose() { st().closeRequested = true; }
void setDateTime(const DateTime& dateTime) { st().options.dateTime = dateTime; }

// An unknown handle gives an empty string, and so does one issued for a null path.
std::string handlePath(int handle) {
    auto it = st().paths.find(handle);
    return it == st().paths.end() ? std::string() : it->second;
}
int blendMode() { return st().blendMode; }
int blendParam() { return st().blendParam; }
int soundVolume(int sound) {
    auto it = st().volumes.find(sound);
    return it == st().volumes.end() ? 255 : it->second;
}
Vec3 cameraPosition() { return st().cameraPosition; }
Vec3 cameraTarget() { return st().cameraTarget; }
float cameraNear() { return st().nearClip; }
float cameraFar() { return st().farClip; }
bool depthTest() { return st().depthTest; }
bool depthWrite() { return st().depthWrite; }
// True from a successful initKit until shutdownKit. A close request alone does not end it, so
// drawing and loading still succeed while the game winds down.
bool running() { return st().initialised && !st().shutDown; }

}  // namespace headless

namespace kit {

int setGraphicsMode(int width, int height, int colourBits, int refreshRate) {
    record("setGraphicsMode", {double(width), double(height), double(colourBits), double(refreshRate)});
    return 0;
}
int setLogFile(int enabled) {
    record("setLogFile", {double(enabled)});
    return 0;
}
int setWindowText(const char* shiftJisText) {
    headless::Call& c = record("setWindowText", {});
    // Keeps the bytes as passed next to a UTF-8 version, so a check can look at either.
    c.rawText = shiftJisText ? shiftJisText : "";
    c.text = shiftJisToUtf8(c.rawText.c_str());
    return 0;
}
int setWindowIcon(int resourceId) {
    record("setWindowIcon", {double(resourceId)});
    return 0;
}
int ChangeWindowMode(int windowed) {
    record("ChangeWindowMode", {double(windowed)});
    return 0;
}
// Recorded as one call: the count, and the paths a line each.
int prefetchAssets(const char* const* paths, int count) {
    headless::Call& c = record("prefetchAssets", {double(count)});
    for (int i = 0; paths != nullptr && i < count; ++i) {
        if (i > 0) c.text += '\n';
        c.text += paths[i] ? paths[i] : "";
    }
    return 0;
}
// Both refusals leave the kit uninitialised, so later loads fail and processMessages returns -1.
// The other-copy answer wins when both options are set.
int initKit() {
    State& s = st();
    record("initKit", {});
    if (s.options.anotherWindow) return kAnotherCopy;
    if (s.options.failInit) return -1;
    s.initialised = true;
    return 0;
}
int processMessages() {
    State& s = st();
    // Counted before anything else, so the first call is iteration 1 and keys read after it belong
    // to that iteration.
    ++s.iteration;
    if (!s.options.quiet) record("processMessages", {double(s.iteration)});
    if (s.initialised && s.iteration == s.options.loseDisplayAt) {
        // _Exit runs no destructors or exit handlers, so the records must be written before it.
        // The iteration has to match exactly, and a setting of 0 never does, as counting starts at
        // 1.
        suddenend::writeRecords();
        std::_Exit(1);
    }
    // With closeAt = 3 the first two calls return 0 and the third returns -1. The request then
    // stays set until reset. Zero or less turns this off.
    if (s.options.closeAt > 0 && s.iteration >= s.options.closeAt) s.closeRequested = true;
    if (!s.initialised || s.shutDown || s.closeRequested) return -1;
    return 0;
}
int shutdownKit() {
    record("shutdownKit", {});
    // initKit does not clear this flag; only reset makes the kit run again on this thread.
    st().shutDown = true;
    return 0;
}
int tellPlayer(const char* text) {
    headless::Call& c = record("tellPlayer", {});
    c.text = text ? text : "";
    return 0;
}
int answerPlayer(const char* text, int copyable) {
    headless::Call& c = record("answerPlayer", {double(copyable)});
    c.text = text ? text : "";
    return 0;
}

int setDrawTarget(int screen) {
    State& s = st();
    record("setDrawTarget", {double(screen)});
    if (!s.initialised) return -1;
    // Selecting a draw target resets the camera to the default projection.
    s.nearClip = 10.0f;
    s.farClip = 20000.0f;
    s.cameraPosition = Vec3{0, 0, 0};
    s.cameraTarget = Vec3{0, 0, 1};
    return 0;
}
int clearDrawScreen() {
    // Quiet mode skips just the record; the result still tells whether the kit is running.
    if (!quiet()) record("clearDrawScreen", {});
    return headless::running() ? 0 : -1;
}
int drawingSeen() { return quiet() ? 0 : 1; }
int presentFrame() {
    if (!quiet()) record("presentFrame", {});
    return headless::running() ? 0 : -1;
}

int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charSet,
                       int edgeSize, int italic, int handle) {
    headless::Call& c = record("CreateFontToHandle", {double(size), double(thickness), double(fontType),
                                                      double(charSet), double(edgeSize),
                                                      double(italic), double(handle)});
    c.text = faceName ? faceName : "";
    if (!headless::running()) return -1;
    const int h = issue(kFont, faceName);
    // The new handle follows the seven arguments, at args[7]. A refused call has no such entry,
    // which tells the two apart in the record.
    c.args[c.argCount++] = h;
    return h;
}

namespace {
// Shared by models, sounds and images. The call is recorded before any check, so failed loads show
// up too; a successful one has its handle as the last argument, after those in `extra`.
int loadAsset(const char* op, Kind kind, const char* path, std::initializer_list<double> extra) {
    headless::Call& c = record(op, extra);
    c.text = path ? path : "";
    if (!headless::running()) return -1;
    // Quiet mode does not look at the disk, so a path gets a handle whether or not its file
    // exists.
    if (!st().options.quiet && !fileExists(assetPath(path).c_str())) return -1;
    const int h = issue(kind, path);
    c.args[c.argCount++] = h;
    return h;
}
}  // namespace

int loadModel(const char* path) { return loadAsset("loadModel", kModel, path, {}); }
int loadSound(const char* path, int bufferCount, int handle) {
    return loadAsset("loadSound", kSound, path, {double(bufferCount), double(handle)});
}
int loadImage(const char* path, int flag) { return loadAsset("loadImage", kImage, path, {double(flag)}); }

// Packs to 0xRRGGBB: 255, 128, 0 gives 0xFF8000. Each part is masked, not clamped, so 256 turns
// into 0.
Colour colourValue(int red, int green, int blue) {
    return (static_cast<Colour>(red & 0xFF) << 16) | (static_cast<Colour>(green & 0xFF) << 8) |
           static_cast<Colour>(blue & 0xFF);
}
int setBlendMode(int mode, int param) {
    if (quiet()) return 0;
    State& s = st();
    s.blendMode = mode;
    // The stored value is clamped while the record keeps what was asked for: 300 shows as 300 in
    // the arguments but as 255 in blendParam. Storing comes first, so this call's own record
    // already carries the new blending.
    s.blendParam = clampParam(param);
    record("setBlendMode", {double(mode), double(param)});
    return 0;
}
int drawBox(int x1, int y1, int x2, int y2, Colour colour, int filled) {
    if (quiet()) return 0;
    record("drawBox", {double(x1), double(y1), double(x2), double(y2), double(colour), double(filled)});
    return 0;
}
int drawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int image,
                  int transparent) {
    if (quiet()) return 0;
    record("drawImageQuad", {double(x1), double(y1), double(x2), double(y2), double(x3), double(y3),
                             double(x4), double(y4), double(image), double(transparent)});
    // A bad handle is recorded like a good one; only the result differs.
    return valid(image, kImage) ? 0 : -1;
}
int drawImageRotated(int centreX, int centreY, double scale, double angle, int image, int transparent,
                     int mirror) {
    if (quiet()) return 0;
    record("drawImageRotated", {double(centreX), double(centreY), scale, angle, double(image),
                                double(transparent), double(mirror)});
    return valid(image, kImage) ? 0 : -1;
}
int drawFormatText(int x, int y, Colour colour, int font, const char* format, ...) {
    if (quiet()) return 0;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    formatTextV(buffer, sizeof buffer, format, args);
    va_end(args);
    headless::Call& c = record("drawFormatText", {double(x), double(y), double(colour), double(font)});
    c.rawText = buffer;
    c.text = shiftJisToUtf8(buffer);
    return valid(font, kFont) ? 0 : -1;
}

int setDepthTest(int enabled) {
    // Any nonzero value reads back as true, while the record keeps the number passed.
    st().depthTest = enabled != 0;
    record("setDepthTest", {double(enabled)});
    return 0;
}
int setDepthWrite(int enabled) {
    st().depthWrite = enabled != 0;
    record("setDepthWrite", {double(enabled)});
    return 0;
}
int setCameraClip(float nearClip, float farClip) {
    st().nearClip = nearClip;
    st().farClip = farClip;
    record("setCameraClip", {nearClip, farClip});
    return 0;
}
int setCameraPositionAndTarget(Vec3 position, Vec3 target) {
    if (quiet()) return 0;
    st().cameraPosition = position;
    st().cameraTarget = target;
    record("setCameraPositionAndTarget",
           {position.x, position.y, position.z, target.x, target.y, target.z});
    return 0;
}
int setModelPosition(int model, Vec3 position) {
    if (quiet()) return 0;
    // Model calls are recorded only on request, but the position is stored either way, so
    // drawModel can report where the model stood.
    if (st().options.recordModelDraws)
        record("setModelPosition", {double(model), position.x, position.y, position.z});
    if (!valid(model, kModel)) return -1;
    // The first access creates the entry with zero position and rotation, so setting one leaves
    // the other at zero.
    st().models[model].position = position;
    return 0;
}
int setModelRotation(int model, Vec3 anglesXYZ) {
    if (quiet()) return 0;
    if (st().options.recordModelDraws)
        record("setModelRotation", {double(model), anglesXYZ.x, anglesXYZ.y, anglesXYZ.z});
    if (!valid(model, kModel)) return -1;
    st().models[model].rotation = anglesXYZ;
    return 0;
}
int drawModel(int model) {
    if (quiet()) return 0;
    if (!valid(model, kModel)) {
        // A draw with a bad handle has one argument, the handle; a good one has seven, with
        // position and rotation after it.
        if (st().options.recordModelDraws) record("drawModel", {double(model)});
        return -1;
    }
    const ModelState& m = st().models[model];
    if (st().options.recordModelDraws)
        record("drawModel", {double(model), m.position.x, m.position.y, m.position.z, m.rotation.x,
                             m.rotation.y, m.rotation.z});
    return 0;
}
int drawPolygons3D(const RibbonVertex* vertices, int triangleCount, int texture, int transparent) {
    if (quiet()) return 0;
    headless::Call& c = record("drawPolygons3D", {double(triangleCount), double(texture), double(transparent)});
    // Keep the first triangle's three corner positions for inspection (room for no more).
    if (vertices) {
        // Three arguments are already taken and three corners of three coordinates make nine more,
        // which fills all twelve. A count of zero triangles reads no vertices.
        const int n = std::min(triangleCount * 3, 3);
        for (int i = 0; i < n && c.argCount + 3 <= 12; ++i) {
            c.args[c.argCount++] = vertices[i].position.x;
            c.args[c.argCount++] = vertices[i].position.y;
            c.args[c.argCount++] = vertices[i].position.z;
        }
    }
    return 0;
}
// The record is laid out blue, green, red, alpha, the reverse of the colour order in the
// parameters. Values are masked to eight bits.
ColourRecord colourRecord(int red, int green, int blue, int alpha) {
    return ColourRecord{static_cast<std::uint8_t>(blue & 0xFF), static_cast<std::uint8_t>(green & 0xFF),
                        static_cast<std::uint8_t>(red & 0xFF), static_cast<std::uint8_t>(alpha & 0xFF)};
}

int playSound(int sound, int playType, int fromStart) {
    if (quiet()) return 0;
    record("playSound", {double(sound), double(playType), double(fromStart)});
    return valid(sound, kSound) ? 0 : -1;
}
int setSoundVolume(int sound, int volume) {
    if (quiet()) return 0;
    record("setSoundVolume", {double(sound), double(volume)});
    if (!valid(sound, kSound)) return -1;
    // Stored as passed and only for a valid handle, so soundVolume returns exactly what the game
    // last asked for.
    st().volumes[sound] = volume;
    return 0;
}

// Three sources in order: a replaced key decides alone, up or down; then the keys from setKeys;
// then the script.
int keyDown(int scanCode) {
    const State& s = st();
    if (int down = 0; keys::replaced(scanCode, down)) return down;
    if (std::find(s.keys.begin(), s.keys.end(), scanCode) != s.keys.end()) return 1;
    for (const headless::KeyHold& hold : s.script) {
        // Both ends are included: first = 10 and last = 12 hold the key for three iterations.
        if (s.iteration >= hold.first && s.iteration <= hold.last &&
            std::find(hold.scanCodes.begin(), hold.scanCodes.end(), scanCode) != hold.scanCodes.end())
            return 1;
    }
    return 0;
}
// Gives the date from the options or setDateTime, never the clock, so results that depend on the
// date can be repeated.
int readDateTime(DateTime* out) {
    if (!out) return -1;
    *out = st().options.dateTime;
    return 0;
}
// The generator belongs to the thread's state; draws are not recorded, and they work in quiet mode
// too.
int randomInt(int n) { return st().random.next(n); }
std::uint32_t randomSeed() { return st().random.seedUsed(); }
void seedRandom(std::uint32_t seed) { st().random.seed(seed); }

int lockFile(const char* path) {
    headless::Call& c = record("lockFile", {});
    c.text = path ? path : "";
    // No file is touched; the result is whatever the options say, so either outcome can be played
    // through.
    return st().options.lockResult;
}
int makeFolder(const char* path) {
    headless::Call& c = record("makeFolder", {});
    c.text = path ? path : "";
    // The forced failure comes after the record, so the attempt stays visible although nothing
    // reaches the disk.
    if (st().options.failFileWrites) return -1;
    return path != nullptr && files::makeFolder(path) ? 0 : -1;
}
// The bytes really reach the file, so tests read back what the game wrote.
int writeWholeFile(const char* path, const void* bytes, std::size_t byteCount) {
    headless::Call& c = record("writeWholeFile", {double(byteCount)});
    c.text = path ? path : "";
    if (st().options.failFileWrites) return -1;
    return files::replaceWhole(path, bytes, byteCount) ? 0 : -1;
}

int SaveDrawScreen(int x1, int y1, int x2, int y2, const char* fileName, int saveType, int jpegQuality,
                   int jpegSample2x1, int pngCompression) {
    headless::Call& c = record("SaveDrawScreen", {double(x1), double(y1), double(x2), double(y2),
                                                  double(saveType), double(jpegQuality),
                                                  double(jpegSample2x1), double(pngCompression)});
    c.text = fileName ? fileName : "";
    if (!headless::running() || !fileName || saveType != 0) return -1;
    // Quiet mode reports success without creating a file and without checking the rectangle.
    if (st().options.quiet) return 0;
    // The right and bottom edges are exclusive: 0, 0, 640, 480 gives a picture of 640 by 480.
    // Empty or reversed rectangles are refused before a file is created.
    const int w = x2 - x1, h = y2 - y1;
    if (w <= 0 || h <= 0) return -1;
    NewBmpFile file(fileName);
    // A name already in use has its own answer, so the caller can tell it from other failures and
    // try another name.
    if (!file.created()) return file.nameTaken() ? kNameTaken : -1;
    // No pixels here: the picture is black, but the file is real.
    std::vector<std::uint8_t> black(static_cast<std::size_t>(w) * h * 4, 0);
    return file.write(black.data(), w, h) ? 0 : -1;
}

}  // namespace kit
