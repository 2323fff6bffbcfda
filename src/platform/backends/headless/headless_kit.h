// Test backend of the kit: no window, no sound, no pixels. It records every
// call with its arguments and the blend state in force, answers key tests from
// the test (directly or from a per-iteration script), returns a fixed date and
// time and draws random numbers from a generator the test seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/kit.h"

namespace headless {

struct Call {
    const char* op = "";       // kit operation, e.g. "drawBox"
    double args[12] = {};      // numeric arguments in call order
    int argCount = 0;
    std::string text;          // formatted text (UTF-8), a path, or the window text (UTF-8)
    std::string rawText;       // formatted text as drawn: Shift-JIS bytes
    int blendMode = 0;         // blend state in force when the call was made
    int blendParam = 0;

    double arg(int i) const { return i < argCount ? args[i] : 0.0; }
};

struct Options {
    std::uint32_t seed = 1;
    DateTime dateTime{2000, 1, 1, 0, 0, 0};
    bool failInit = false;      // initKit fails; presentation then fails too
    bool anotherWindow = false; // initKit finds another copy on this desktop
    int lockResult = 0;         // what lockFile answers: 0, kit::kAnotherCopy or -1
    bool failFileWrites = false;  // writeWholeFile fails, leaving the file as it was
    // > 0: the display is lost in that iteration's processMessages: the kit
    // runs the game's sudden-end writer and ends the process with code 1, as
    // the real backend does
    int loseDisplayAt = 0;
    // > 0: the window is closed in that iteration: processMessages returns -1
    // from then on, as after requestClose
    int closeAt = 0;
    bool recordModelDraws = true;  // false: skip recording setModel*/drawModel (long runs)
    // Rules alone, as fast as they go: drawing, text and sound calls return at
    // once and record nothing, every asset loads (no file is looked at), and
    // screenshots write nothing.
    bool quiet = false;
};

// A key held down during loop iterations first..last inclusive. Iterations are
// counted by processMessages calls, from 1.
struct KeyHold {
    int first;
    int last;
    std::vector<int> scanCodes;
};

// Fresh kit: no handles, no calls, no keys, blend none, iteration 0. Each
// thread has a kit of its own, so simulations may run side by side.
void reset(const Options& options = {});

const std::vector<Call>& calls();
void clearCalls();
std::vector<const Call*> callsOf(const char* op);

// Keys held now, replacing the previous set (in addition to any script).
void setKeys(std::initializer_list<int> scanCodes);
void setKeys(const std::vector<int>& scanCodes);
// Keys held now, as a bit set over `scanCodes` (bit i: scanCodes[i] is down).
void setKeyBits(const int* scanCodes, int count, unsigned bits);
void setKeyScript(std::vector<KeyHold> script);
int iteration();

// processMessages returns -1 from its next call on.
void requestClose();
void setDateTime(const DateTime& dateTime);

// Loaded asset path for a handle of any kind; empty for an unknown handle.
std::string handlePath(int handle);
int blendMode();
int blendParam();
int soundVolume(int sound);
Vec3 cameraPosition();
Vec3 cameraTarget();
float cameraNear();
float cameraFar();
bool depthTest();
bool depthWrite();
bool running();

}  // namespace headless
