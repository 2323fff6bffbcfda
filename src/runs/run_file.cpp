/*
 * Turns a run into bytes and back, and keeps the rules both directions share. KeyRecorder reduces
 * the key state of each frame to changes, writeRunFile packs them between the header and the
 * result, readRunFile unpacks them, and KeyPlayback turns them back into a state per frame. Writer
 * and Reader handle the same number encodings, so a change to one, or to the order of fields,
 * needs the same change in the other. The reader accepts one spelling of each number and finishes
 * with problemOf, which checks the rules that span several fields.
 */
#include "runs/run_file.h"

#include <cstdio>
#include <cstring>

namespace runs {

const std::uint32_t kRulesVersion = 1;

namespace {

constexpr std::uint8_t kMagic[8] = {'K', 'R', 'U', 'N', 0x0D, 0x0A, 0x1A, 0x0A};
// 240 bytes make 30 words, so one bit per word fits a 32-bit mask and the shifts by word index
// stay in range.
constexpr std::size_t kWordCount = kSaveRecordBytes / 8;
constexpr std::size_t kChecksumBytes = 4;
// Magic, the smallest header, no keys, the footer, the checksum.
constexpr std::size_t kSmallestFile = 8 + 1 + 1 + 1 + 4 + 1 + 5 + 1 + 1 + 1 + 32 + 4 + 8 + 1 + 8 + 4;

// A key change as one number: frames since the change before (0: the same
// frame), then the key's index in the low three bits.
constexpr int kKeyBits = 3;

class Writer {
public:
    void byte(std::uint8_t b) { out.push_back(b); }
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02, and anything below 128 takes one byte.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    // Writes the low n bytes by shifting, lowest first, so the result does not depend on the
    // machine's byte order.
    void fixed(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void f64(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        fixed(bits, 8);
    }
    std::vector<std::uint8_t> out;
};

// Each read checks the bytes left before it moves and returns false when there are too few.
// Comparing the remaining length with n, rather than forming p_ + n, keeps a huge n from
// overflowing the pointer.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
    bool byte(std::uint8_t& b) {
        if (p_ == end_) return false;
        b = *p_++;
        return true;
    }
    // At most 64 bits, and no longer than needed (one way to write each number).
    bool varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b;
            if (!byte(b)) return false;
            // The tenth byte has room for one bit, as nine bytes already gave 63. A larger value
            // would overflow or ask for an eleventh byte.
            if (shift == 63 && b > 1) return false;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            // A last byte of zero adds nothing, so 0x80 0x00 is refused as a longer spelling of 0,
            // while a lone 0x00 is accepted.
            if (!(b & 0x80)) return b != 0 || shift == 0;
        }
        return false;
    }
    bool fixed(std::uint64_t& v, int n) {
        if (static_cast<std::size_t>(end_ - p_) < static_cast<std::size_t>(n)) return false;
        v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(*p_++) << (8 * i);
        return true;
    }
    bool f64(double& d) {
        std::uint64_t bits;
        if (!fixed(bits, 8)) return false;
        std::memcpy(&d, &bits, 8);
        return true;
    }
    bool bytes(void* out, std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) return false;
        std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }
    bool atEnd() const { return p_ == end_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Does not check the length: the caller must know that from + count is within the string.
bool isDigits(const std::string& s, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

int number(const std::string& s, std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// The month must be 1 to 12, since it indexes the table; both callers test that first in the same
// && chain. February has 28 days in 1900 and 29 in 2000.
int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool isStartTime(const DateTime& t) {
    if (t.year == 0 && t.month == 0 && t.day == 0 && t.hour == 0 && t.minute == 0 && t.second == 0)
        return true;
    // The second may be 60, which leaves room for a leap second.
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 60;
}

// An empty version passes. The range leaves out the space, and bytes above 0x7E fail whether char
// is signed or not.
bool isGameVersion(const std::string& v) {
    if (v.size() > kMaxGameVersionLength) return false;
    for (char c : v) {
        if (c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

// What is wrong with a run before it is written or after it is read; empty when nothing.
std::string problemOf(const RunFile& run) {
    const RunHeader& h = run.header;
    if (!isGameVersion(h.gameVersion)) return "the game version is not a short printable name";
    if (!isStartTime(h.startedAt)) return "the start time is not a date and time";
    if (!h.daily.empty() && !isDailyDate(h.daily)) return "the daily date is not a YYYY-MM-DD day";
    if (run.result.frames > kMaxFrames) return "it is longer than 1000000 frames";
    // Each key can change once a frame, so 10 frames hold at most 60 changes. The frame limit is
    // tested first, which keeps this product at six million or less.
    if (run.changes.size() > static_cast<std::size_t>(kRunKeyCount) * run.result.frames)
        return "it has more key changes than its frames can hold";
    std::uint32_t frame = 0;
    int key = -1;
    for (const KeyChange& c : run.changes) {
        // Three bits can hold 6 and 7 as well, and these have no entry in kRunKeys.
        if (c.key >= kRunKeyCount) return "a key change names no key";
        // Playback counts from frame 1 and waits for the next change's exact frame, so a change at
        // frame 0 or out of order would block every change after it.
        if (c.frame < frame || c.frame == 0) return "the key changes are out of order";
        // Keys must rise within a frame: 0 then 3 passes, 3 then 0 does not. This also rules out a
        // repeated key, whose two flips would cancel out.
        if (c.frame == frame && c.key <= key) return "a key changes twice in one frame";
        if (c.frame > run.result.frames) return "a key changes after the last frame";
        key = c.key;
        frame = c.frame;
    }
    for (std::int32_t cleared : run.result.stageCleared) {
        if (cleared != 0 && cleared != 1) return "a stage's cleared flag is neither 0 nor 1";
    }
    return {};
}

}  // namespace

bool isDailyDate(const std::string& s) {
    // The length comes first, because the tests after it index fixed positions.
    if (s.size() != kDailyLength || s[4] != '-' || s[7] != '-') return false;
    if (!isDigits(s, 0, 4) || !isDigits(s, 5, 2) || !isDigits(s, 8, 2)) return false;
    const int year = number(s, 0, 4), month = number(s, 5, 2), day = number(s, 8, 2);
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// Takes any text without checking it as a date. Unsigned wraparound is part of the hash, and the
// cast to an unsigned byte keeps the sign of char out of it.
std::uint32_t dailySeed(const std::string& date) {
    std::uint32_t hash = 0x811C9DC5u;
    for (char c : date) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x01000193u;
    }
    return hash;
}

std::string formatStartedAt(const DateTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

// Table-driven CRC-32, one byte a step. The table is built on the first call, and the language
// makes other threads wait until it is ready. Empty input gives 0.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Checks nothing itself, so a run that breaks the rules of problemOf gives bytes that readRunFile
// will not accept or that hold other values.
std::vector<std::uint8_t> writeRunFile(const RunFile& run) {
    const RunHeader& h = run.header;
    Writer w;
    w.bytes(kMagic, sizeof kMagic);
    w.varint(h.format);
    w.varint(h.rules);
    w.varint(h.gameVersion.size());
    w.bytes(h.gameVersion.data(), h.gameVersion.size());
    w.fixed(h.seed, 4);
    w.varint(static_cast<std::uint32_t>(h.startedAt.year));
    for (int part : {h.startedAt.month, h.startedAt.day, h.startedAt.hour, h.startedAt.minute,
                     h.startedAt.second})
        w.byte(static_cast<std::uint8_t>(part));
    w.byte(static_cast<std::uint8_t>(h.daily.size()));
    w.bytes(h.daily.data(), h.daily.size());

    // The save record is mostly zero: a mask of its non-zero 8-byte words, then those words.
    std::uint32_t mask = 0;
    // Bytes are tested, not doubles, so a word holding -0.0 is kept. If only words 0 and 3 are
    // non-zero the mask is 9, and the record takes 17 bytes instead of 240.
    for (std::size_t i = 0; i < kWordCount; ++i) {
        for (std::size_t k = 0; k < 8; ++k) {
            if (h.save[i * 8 + k] != 0) mask |= 1u << i;
        }
    }
    w.varint(mask);
    for (std::size_t i = 0; i < kWordCount; ++i) {
        if (mask & (1u << i)) w.bytes(&h.save[i * 8], 8);
    }

    w.varint(run.changes.size());
    std::uint32_t frame = 0;
    for (const KeyChange& c : run.changes) {
        // Key 2 at frame 10 after a change at frame 7 gives (3 << 3) | 2 = 26, a single byte. The
        // frames must not decrease, or the unsigned difference wraps.
        w.varint((static_cast<std::uint64_t>(c.frame - frame) << kKeyBits) | c.key);
        frame = c.frame;
    }

    const RunResult& r = run.result;
    for (double score : r.stageScores) w.f64(score);
    for (std::int32_t cleared : r.stageCleared) w.byte(static_cast<std::uint8_t>(cleared));
    w.f64(r.total);
    w.varint(r.frames);
    w.fixed(r.digest, 8);
    // The sum is computed before its own bytes are appended, so it covers everything from the
    // magic on except itself.
    w.fixed(crc32(w.out.data(), w.out.size()), 4);
    // out is a member, not a local, so without the move the whole buffer would be copied.
    return std::move(w.out);
}

// Use out only when the status is Read: a failure partway leaves the fields read so far. On
// success why is left as it was.
ReadStatus readRunFile(const std::uint8_t* bytes, std::size_t size, RunFile& out, std::string& why) {
    out = RunFile{};
    if (size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        why = "not a run file (no KRUN magic number)";
        return ReadStatus::NotARun;
    }
    // The smallest size is 81 bytes, so the subtractions for the checksum below cannot go under
    // zero.
    if (size < kSmallestFile) {
        why = "the run file is cut short";
        return ReadStatus::Damaged;
    }
    std::uint64_t stored = 0;
    Reader tail(bytes + size - kChecksumBytes, kChecksumBytes);
    tail.fixed(stored, 4);
    if (crc32(bytes, size - kChecksumBytes) != stored) {
        why = "the run file is damaged (its checksum does not match)";
        return ReadStatus::Damaged;
    }

    // This reader leaves out the magic and the checksum, so atEnd is true exactly where the result
    // should stop.
    Reader r(bytes + sizeof kMagic, size - sizeof kMagic - kChecksumBytes);
    RunHeader& h = out.header;
    auto malformed = [&](const char* what) {
        why = std::string("the run file is malformed: ") + what;
        return ReadStatus::Malformed;
    };
    std::uint64_t v = 0;
    if (!r.varint(v) || v > 0xFFFFFFFFu) return malformed("no format version");
    h.format = static_cast<std::uint32_t>(v);
    // The layout after this number is known for one format only, so any other value, lower ones
    // too, stops here.
    if (h.format != kFormatVersion) {
        why = "run file format " + std::to_string(h.format) + "; this build reads format " +
              std::to_string(kFormatVersion);
        return ReadStatus::NewerFormat;
    }
    if (!r.varint(v) || v > 0xFFFFFFFFu) return malformed("no rules version");
    h.rules = static_cast<std::uint32_t>(v);
    if (!r.varint(v) || v > kMaxGameVersionLength) return malformed("no game version");
    h.gameVersion.resize(static_cast<std::size_t>(v));
    if (!r.bytes(h.gameVersion.data(), h.gameVersion.size())) return malformed("no game version");
    if (!r.fixed(v, 4)) return malformed("no seed");
    h.seed = static_cast<std::uint32_t>(v);
    if (!r.varint(v) || v > 9999) return malformed("no start time");
    h.startedAt.year = static_cast<int>(v);
    for (int* part : {&h.startedAt.month, &h.startedAt.day, &h.startedAt.hour, &h.startedAt.minute,
                      &h.startedAt.second}) {
        std::uint8_t b;
        if (!r.byte(b)) return malformed("no start time");
        *part = b;
    }
    std::uint8_t dailyLength = 0;
    if (!r.byte(dailyLength) || (dailyLength != 0 && dailyLength != kDailyLength))
        return malformed("no daily date");
    h.daily.resize(dailyLength);
    if (!r.bytes(h.daily.data(), dailyLength)) return malformed("no daily date");

    // Only bits 0 to 29 may be set. Words the mask leaves out stay zero from the reset of out at
    // the top.
    if (!r.varint(v) || v >= (std::uint64_t{1} << kWordCount)) return malformed("no save record");
    const std::uint32_t mask = static_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < kWordCount; ++i) {
        if (!(mask & (1u << i))) continue;
        if (!r.bytes(&h.save[i * 8], 8)) return malformed("the save record is cut short");
        bool zero = true;
        for (std::size_t k = 0; k < 8; ++k) zero = zero && h.save[i * 8 + k] == 0;
        // The writer never marks a zero word; refusing one keeps a single encoding for each save
        // record.
        if (zero) return malformed("the save record marks a zero word as kept");
    }

    if (!r.varint(v) || v > static_cast<std::uint64_t>(kRunKeyCount) * kMaxFrames)
        return malformed("too many key changes");
    // Each change takes at least a byte, so the count is bounded by the file's size.
    if (v > size) return malformed("more key changes than the file holds");
    out.changes.resize(static_cast<std::size_t>(v));
    std::uint64_t frame = 0;
    for (KeyChange& c : out.changes) {
        std::uint64_t code = 0;
        if (!r.varint(code)) return malformed("the key changes are cut short");
        // The sum is 64 bits wide and checked at each step, so even the largest gap cannot wrap
        // before it is narrowed to 32 bits.
        frame += code >> kKeyBits;
        if (frame > kMaxFrames) return malformed("a key changes after 1000000 frames");
        c.frame = static_cast<std::uint32_t>(frame);
        c.key = static_cast<std::uint8_t>(code & ((1u << kKeyBits) - 1));
    }

    RunResult& res = out.result;
    for (double& score : res.stageScores) {
        if (!r.f64(score)) return malformed("the result is cut short");
    }
    for (std::int32_t& cleared : res.stageCleared) {
        std::uint8_t b;
        if (!r.byte(b)) return malformed("the result is cut short");
        cleared = b;
    }
    if (!r.f64(res.total)) return malformed("the result is cut short");
    if (!r.varint(v)) return malformed("no frame count");
    if (v > kMaxFrames) {
        why = "the run is " + std::to_string(v) + " frames long; a run holds at most " +
              std::to_string(kMaxFrames);
        return ReadStatus::Malformed;
    }
    res.frames = static_cast<std::uint32_t>(v);
    if (!r.fixed(res.digest, 8)) return malformed("no digest");
    if (!r.atEnd()) return malformed("bytes after the result");
    if (const std::string problem = problemOf(out); !problem.empty()) return malformed(problem.c_str());
    return ReadStatus::Read;
}

// Call once per frame, as each call moves on by one. A change flips its key's bit: changes of key
// 0 at frames 3 and 5 hold it down for frames 3 and 4. After the last change the state stays as it
// is.
KeyState KeyPlayback::next() {
    ++frame_;
    while (at_ < changes_.size() && changes_[at_].frame == frame_) {
        state_ ^= static_cast<KeyState>(1u << changes_[at_].key);
        ++at_;
    }
    return state_;
}

void KeyRecorder::frame(KeyState keys) {
    // Frame 1000000 is still recorded; the next call sets the flag and leaves the count and
    // changes alone.
    if (frames_ >= kMaxFrames) {
        tooLong_ = true;
        return;
    }
    ++frames_;
    const KeyState changed = keys ^ state_;
    // Going from state 1 to state 4 records key 0 and then key 2. The rising order is the one
    // problemOf demands.
    for (int key = 0; key < kRunKeyCount; ++key) {
        if (changed & (1u << key)) changes_.push_back(KeyChange{frames_, static_cast<std::uint8_t>(key)});
    }
    // Bits 6 and 7 name no key and are dropped.
    state_ = keys & ((1u << kRunKeyCount) - 1);
}

}  // namespace runs
