// The .krun file: the seed, the save record and the game keys of every frame
// of one run, and the result it came to. Bytes in, bytes out: no kit, no
// files. The byte layout is described in docs/run-file.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit.h"

namespace runs {

inline constexpr std::uint32_t kFormatVersion = 1;
// Raised whenever a change alters what a run simulates: a run of another
// version would play out of step, so it is refused instead.
extern const std::uint32_t kRulesVersion;
// 4.6 hours at 60 frames a second; a longer run is not kept.
inline constexpr std::uint32_t kMaxFrames = 1000000;

// The keys the game reads, in the order of their bits in a frame's key state.
inline constexpr int kRunKeyCount = 6;
inline constexpr int kRunKeys[kRunKeyCount] = {kit::kKeySpace,      kit::kKeyEnter, kit::kKeyLeftShift,
                                               kit::kKeyRightShift, kit::kKeyV,     kit::kKeyF1};
using KeyState = std::uint8_t;   // bit i: kRunKeys[i] is down

inline constexpr std::size_t kSaveRecordBytes = 240;
inline constexpr std::size_t kDailyLength = 10;       // "YYYY-MM-DD"
inline constexpr std::size_t kMaxGameVersionLength = 32;

struct RunHeader {
    std::uint32_t format = kFormatVersion;
    std::uint32_t rules = 0;
    std::string gameVersion;
    std::uint32_t seed = 0;
    DateTime startedAt{0, 0, 0, 0, 0, 0};       // local time; all zero when the clock was not read
    std::string daily;                          // "YYYY-MM-DD", or empty
    std::array<std::uint8_t, kSaveRecordBytes> save{};  // the save record the run started from
};

// A key goes down or up at the start of a frame (frames count from 1).
struct KeyChange {
    std::uint32_t frame = 0;
    std::uint8_t key = 0;   // index into kRunKeys
    bool operator==(const KeyChange&) const = default;
};

struct RunResult {
    double stageScores[4] = {};
    std::int32_t stageCleared[4] = {};
    double total = 0;
    std::uint32_t frames = 0;
    std::uint64_t digest = 0;   // of the rules' final state
};

struct RunFile {
    RunHeader header;
    std::vector<KeyChange> changes;   // in frame order; within a frame in key order
    RunResult result;
};

// The file's bytes. The run must be well formed (as readRunFile would accept).
std::vector<std::uint8_t> writeRunFile(const RunFile& run);

enum class ReadStatus {
    Read,
    NotARun,      // too short, or no run file's magic number
    Damaged,      // the checksum does not match: a byte changed somewhere
    NewerFormat,  // a format this build does not know
    Malformed,    // checksum right, content out of its ranges (a faulty writer)
};
// Never reads outside [bytes, bytes + size); `why` says what is wrong.
ReadStatus readRunFile(const std::uint8_t* bytes, std::size_t size, RunFile& out, std::string& why);

// The key state of each frame in turn, from a run's changes.
class KeyPlayback {
public:
    explicit KeyPlayback(const std::vector<KeyChange>& changes) : changes_(changes) {}
    // The state of the next frame (the first call gives frame 1).
    KeyState next();

private:
    const std::vector<KeyChange>& changes_;
    std::size_t at_ = 0;
    std::uint32_t frame_ = 0;
    KeyState state_ = 0;
};

// Collects the key state of every frame as changes. Past kMaxFrames it keeps
// nothing more and says so.
class KeyRecorder {
public:
    void frame(KeyState keys);
    // Room for this many changes, so that recording allocates nothing for a while.
    void reserve(std::size_t changes) { changes_.reserve(changes); }
    std::uint32_t frames() const { return frames_; }
    bool tooLong() const { return tooLong_; }
    const std::vector<KeyChange>& changes() const { return changes_; }

private:
    std::vector<KeyChange> changes_;
    std::uint32_t frames_ = 0;
    KeyState state_ = 0;
    bool tooLong_ = false;
};

// "YYYY-MM-DD" of a real calendar day from 1970 on.
bool isDailyDate(const std::string& text);
// The course seed of a day's daily run: FNV-1a (32 bits) of the ten ASCII
// bytes of "YYYY-MM-DD", the same on every build.
std::uint32_t dailySeed(const std::string& date);
// "YYYY-MM-DDTHH:MM:SS"
std::string formatStartedAt(const DateTime& t);

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size);

}  // namespace runs
