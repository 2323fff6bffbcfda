// kestravon-replay: runs the real game loop on the headless kit from a key
// script and prints a JSON trace, one object per line.
//
//   kestravon-replay SCRIPT [--frames N] [--seed S] [--date YYYY-MM-DDTHH:MM:SS]
//                           [--dir DIR] [--data DIR]
//   kestravon-replay --verify FILE
//
// SCRIPT ("-" for standard input) holds one key hold per line:
//   FIRST LAST KEY[,KEY...]     keys down in loop iterations FIRST..LAST (from 1)
// KEY is a scan code or ENTER, SPACE, V, LSHIFT, RSHIFT, F1; "#" starts a comment.
//
// --frames bounds the run (default: until the loop ends, at most 1000000),
// --seed seeds the kit's generator (1), --date fixes the clock
// (2000-01-01T00:00:00). --dir is the working folder for the save record, the
// score board and screenshots (default: a new temporary folder, named on
// stderr). The game loads DATA from there: --data DIR links DATA to a folder of
// assets; without it, and without a DATA already there, one of empty files is
// made (the headless kit only needs the files to exist).
//
// Output lines:
//   {"course":{...}}   whenever a course has been generated (start-up, next stage)
//   {"frame":n,...}    after every loop iteration: the session, the save record,
//                      the sounds requested, texts, boxes and the camera
//   {"end":"finished"|"closed"|"frames","frames":n}
// The run ends like a closed window: the save record and the score board are
// written into the working folder.
//
// --verify simulates a run file (.krun) again, without drawing and without
// touching any file but FILE, and prints one JSON object: format, rules,
// seed, daily (or null), frames, stageScores, stageCleared, total. Exit code
// 0 when the file's result is the simulation's, 1 when it differs (which
// field first, on stderr), 2 when FILE cannot be read as a run.

#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "persist/persist.h"
#include "platform/backends/headless/headless_kit.h"
#include "play/play.h"
#include "replay_script.h"
#include "runs/run_verify.h"
#include "runs/thread_tables.h"
#include "trace_json.h"

namespace fs = std::filesystem;

namespace {

// This is both the default for --frames and the largest value it takes. The message in
// parseArguments spells the number out, so change the two together; any larger limit must still
// fit the int frameLimit.
constexpr int kDefaultFrameLimit = 1000000;
// fail() exits with this for a bad option, an unreadable script or an unusable folder. verifyFile
// returns the same 2 for a file that cannot be read as a run.
constexpr int kUsageError = 2;

// prepareFolder makes one empty file for each of these names when it has to create DATA itself. An
// asset missing from the list will not exist in such a folder.
const char* const kDataFiles[] = {
    "block.mqo",      "block2.mqo",      "block3.mqo",  "block4.mqo",         "back.mqo",
    "back2.mqo",      "back3.mqo",       "back4.mqo",   "coinlite.mqo",       "ready.wav",
    "go.wav",         "start.wav",       "reflectable.wav", "getcoin.wav",    "over.wav",
    "space1.wav",     "space2.wav",      "space3.wav",  "space4.wav",         "KESTRAVONTITLE.png",
    "titleback.jpg",  "EnterToStart.png",
};

// The initial values stand for options not given. dir and data are optional rather than empty
// strings, so prepareFolder can tell an option left out from one given with an empty value.
struct Arguments {
    std::string script;
    int frameLimit = kDefaultFrameLimit;
    std::uint32_t seed = 1;
    DateTime dateTime{2000, 1, 1, 0, 0, 0};
    std::optional<std::string> dir;
    std::optional<std::string> data;
};

// Being noreturn lets callers end on this call without a return value, as makeTemporaryFolder
// does. std::exit does not unwind the stack, so destructors of the callers' locals do not run.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "kestravon-replay: %s\n", message.c_str());
    std::exit(kUsageError);
}

constexpr const char* kUsage =
    "usage: kestravon-replay SCRIPT [--frames N] [--seed S] "
    "[--date YYYY-MM-DDTHH:MM:SS] [--dir DIR] [--data DIR]\n"
    "       kestravon-replay --verify FILE";

void usage() { fail(kUsage); }

// The digit test comes first because strtoull by itself skips leading spaces and accepts a sign:
// "-1" would wrap round to the largest value instead of failing. `out` is written only on success,
// and `max` itself is still accepted.
bool parseUnsigned(const char* text, unsigned long long max, unsigned long long& out) {
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    // strtoull sets errno on overflow but never clears it on success, so an old error would make a
    // good number fail. A string of thirty nines passes the digit test and is caught only through
    // errno.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > max) return false;
    out = v;
    return true;
}

// All six numbers must be read, the text must end where the scan stopped, and it must be 19
// characters long. "2000-1-1T0:0:0" scans well but has 14 characters, so the length test turns it
// away. %n does not count towards the 6, and `used` is looked at only after all six matched. `out`
// keeps its default on failure.
bool parseDate(const char* text, DateTime& out) {
    DateTime d{};
    int used = 0;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &d.year, &d.month, &d.day, &d.hour,
                    &d.minute, &d.second, &used) != 6 ||
        text[used] != '\0' || std::strlen(text) != 19)
        return false;
    // %2d may take a sign as one of its two characters, so "-1" arrives here as -1; that is why
    // the lower bounds are tested too. Second 60 passes, as in a leap second.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
        d.second > 60 || d.hour < 0 || d.minute < 0 || d.second < 0)
        return false;
    out = d;
    return true;
}

// Options and the script may come in any order, and a repeated option overrides the earlier one.
// The first bad argument ends the program through fail(), so a returned Arguments has a script and
// values within range.
Arguments parseArguments(int argc, char** argv) {
    Arguments args;
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument by advancing the loop's own i, so the loop then steps past it.
        // Each call consumes one argument, which is why the branches keep the result in v for
        // their error message. The next word is taken whatever it looks like: "--dir --seed" names
        // a folder "--seed".
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) fail("option " + a + " needs a value");
            return argv[++i];
        };
        if (a == "--frames") {
            unsigned long long n = 0;
            const char* v = value();
            if (!parseUnsigned(v, kDefaultFrameLimit, n))
                fail(std::string("--frames \"") + v + "\" is not a number from 0 to 1000000");
            args.frameLimit = static_cast<int>(n);
        } else if (a == "--seed") {
            unsigned long long n = 0;
            const char* v = value();
            if (!parseUnsigned(v, 0xFFFFFFFFull, n))
                fail(std::string("--seed \"") + v + "\" is not a number from 0 to 4294967295");
            args.seed = static_cast<std::uint32_t>(n);
        } else if (a == "--date") {
            const char* v = value();
            if (!parseDate(v, args.dateTime))
                fail(std::string("--date \"") + v + "\" is not a date YYYY-MM-DDTHH:MM:SS");
        } else if (a == "--dir") {
            args.dir = value();
        } else if (a == "--data") {
            args.data = value();
        } else if (a == "-h" || a == "--help") {
            std::printf("%s\n", kUsage);
            std::exit(0);
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A lone "-" does not get here: it counts as the script name and means standard input.
            fail("unknown option " + a);
        } else if (!haveScript) {
            args.script = a;
            haveScript = true;
        } else {
            fail("more than one script given: " + args.script + ", " + a);
        }
    }
    if (!haveScript) usage();
    return args;
}

std::vector<ScriptHold> readScript(const std::string& path) {
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        // Binary mode hands the parser the bytes as they are in the file, with no line-end
        // translation on Windows.
        std::ifstream in(path, std::ios::binary);
        if (!in) fail("cannot open script " + path + ": " + std::strerror(errno));
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<ScriptHold> holds;
    std::string error;
    if (!parseKeyScript(text, holds, error)) fail((path == "-" ? "stdin" : path) + ": " + error);
    return holds;
}

// A new folder of our own under the system's temporary folder.
fs::path makeTemporaryFolder() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) fail("no temporary folder: " + ec.message());
    std::random_device entropy;
    // A taken name makes create_directory return false, and the next round draws another 32-bit
    // number. The name needs 17 characters, 8 hex digits and the terminator, 26 in all, so it fits
    // the 40 of the buffer.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "kestravon-replay-%08x", static_cast<unsigned>(entropy()));
        // Only a folder this call created counts: another may hold the name.
        if (fs::create_directory(base / name, ec)) return base / name;
    }
    fail("cannot make a temporary folder in " + base.string() + ": " + ec.message());
}

// Enters the working folder and makes DATA resolve there.
void prepareFolder(const Arguments& args) {
    std::optional<fs::path> data;
    if (args.data) {
        std::error_code ec;
        if (!fs::is_directory(*args.data, ec)) fail("--data " + *args.data + " is not a folder");
        // Made absolute before the chdir below. A relative path is meant from the folder the
        // program was started in, and as a link target it would otherwise be resolved from the
        // place of the link.
        data = fs::absolute(*args.data, ec);
    }

    std::string dir;
    if (args.dir) {
        dir = *args.dir;
        std::error_code ec;
        // The error is not looked at here: if the folder could not be made, the chdir below fails
        // and reports it. A folder that already exists is simply used.
        fs::create_directories(dir, ec);
    } else {
        dir = makeTemporaryFolder().string();
        std::fprintf(stderr, "kestravon-replay: working folder %s\n", dir.c_str());
    }
    if (::chdir(dir.c_str()) != 0)
        fail("cannot enter the working folder " + dir + ": " + std::strerror(errno));

    // An unwritable folder is no error: the game skips the files it cannot write.
    std::error_code ec;
    // symlink_status does not follow links, so a DATA link whose target is gone still counts as
    // present and nothing is created over it.
    const bool haveData = fs::exists(fs::symlink_status("DATA", ec));
    if (data) {
        // A second run with the same --dir and --data finds the link of the first; equivalent()
        // follows it to the same folder, so nothing is said. A DATA that leads elsewhere is kept,
        // and only the message tells that --data had no effect.
        if (!haveData) {
            fs::create_directory_symlink(*data, "DATA", ec);
        } else if (!fs::equivalent("DATA", *data, ec)) {
            std::fprintf(stderr, "kestravon-replay: %s/DATA already exists and is used as it is\n",
                         dir.c_str());
        }
    } else if (!haveData) {
        // Empty files are enough: the headless kit only needs them to exist.
        fs::create_directory("DATA", ec);
        // Opening with "wb" empties a file that exists, so this loop must stay in the branch where
        // no DATA was there before.
        for (const char* name : kDataFiles) {
            std::FILE* f = std::fopen((std::string("DATA/") + name).c_str(), "wb");
            if (f) std::fclose(f);
        }
    }
}

struct SoundName {
    int handle;
    const char* name;
};

// Builds each output line in `line` and writes it with flush(). nameSounds() has to run once,
// after startUp has filled the asset set; course() must run before courseChanged() has anything to
// compare with; and frame() must run before the kit's call list is cleared.
struct Tracer {
    std::string line;
    std::vector<SoundName> sounds;
    std::vector<std::int32_t> kind, row1, row2;   // the course last printed

    // This only hands the text to stdio. main gives stdout a one-megabyte buffer, so output
    // appears when that fills or at the final fflush, not after each frame.
    void flush() {
        std::fwrite(line.data(), 1, line.size(), stdout);
        line.clear();
    }

    void nameSounds(const AssetSet& a) {
        const SoundName named[] = {
            {a.readySound, "readySound"},       {a.goSound, "goSound"},
            {a.startSound, "startSound"},       {a.musicSound, "musicSound"},
            {a.coinSound, "coinSound"},         {a.overSound, "overSound"},
            {a.jumpSounds[0], "jumpSounds[0]"}, {a.jumpSounds[1], "jumpSounds[1]"},
            {a.jumpSounds[2], "jumpSounds[2]"}, {a.jumpSounds[3], "jumpSounds[3]"},
        };
        for (const SoundName& s : named) {
            // A sound with handle -1 gets no name, so a playSound call with -1 prints as null
            // instead of borrowing the name of some asset.
            if (s.handle != -1) sounds.push_back(s);
        }
    }

    // Bounds every read of CourseTable to 0..kTableCapacity entries; a columnCount of -3 counts as
    // 0. The frame line still prints columnCount unclamped.
    static int columns(const GameSession& s) {
        return s.columnCount < 0 ? 0 : (s.columnCount > kTableCapacity ? kTableCapacity : s.columnCount);
    }

    // Compares the live table with the copies course() took. The sizes must be compared first,
    // since memcmp reads n entries from each copy. Only content counts, so a new course equal to
    // the last one prints no line. With n at 0 memcmp is skipped, as the data() of an empty vector
    // may be null.
    bool courseChanged(const GameSession& s) const {
        const std::size_t n = static_cast<std::size_t>(columns(s));
        if (kind.size() != n) return true;
        const std::size_t bytes = n * sizeof(std::int32_t);
        return n > 0 && (std::memcmp(kind.data(), CourseTable.kind, bytes) != 0 ||
                         std::memcmp(row1.data(), CourseTable.row1, bytes) != 0 ||
                         std::memcmp(row2.data(), CourseTable.row2, bytes) != 0);
    }

    // Writes no comma in front, unlike field(), so the caller places the separators.
    void intArray(const char* name, const std::int32_t* values, int n) {
        line += '"';
        line += name;
        line += "\":[";
        for (int i = 0; i < n; ++i) {
            if (i) line += ',';
            jsonInt(line, values[i]);
        }
        line += ']';
    }

    void course(const GameSession& s) {
        const int n = columns(s);
        // The copies are taken along with the printing, so the next courseChanged() compares
        // against exactly what the trace shows.
        kind.assign(CourseTable.kind, CourseTable.kind + n);
        row1.assign(CourseTable.row1, CourseTable.row1 + n);
        row2.assign(CourseTable.row2, CourseTable.row2 + n);
        line += "{\"course\":{\"stageIndex\":";
        jsonInt(line, s.stageIndex);
        line += ',';
        intArray("kind", CourseTable.kind, n);
        line += ',';
        intArray("row1", CourseTable.row1, n);
        line += ',';
        intArray("row2", CourseTable.row2, n);
        line += "}}\n";
        flush();
    }

    // KESTRAVON_FIELD picks between this overload and the integer one by the member's type. A
    // 64-bit integer member would convert equally well to both and not compile; it would need an
    // overload of its own.
    void field(const char* name, double v) {
        line += ",\"";
        line += name;
        line += "\":";
        jsonDouble(line, v);
    }
    void field(const char* name, std::int32_t v) {
        line += ",\"";
        line += name;
        line += "\":";
        jsonInt(line, v);
    }
    void doubles(const double* v, int n) {
        line += '[';
        for (int i = 0; i < n; ++i) {
            if (i) line += ',';
            jsonDouble(line, v[i]);
        }
        line += ']';
    }

    void frame(int n, const GameSession& s) {
        line += "{\"frame\":";
        jsonInt(line, n);
// The member's name becomes the JSON key, so renaming a member changes the trace format. The order
// of the lines below is the order of the keys. Each field starts with a comma, which is why
// "frame" is written by hand first.
#define KESTRAVON_FIELD(f) field(#f, s.f)
        KESTRAVON_FIELD(scene);
        KESTRAVON_FIELD(titleFadeAlpha);
        KESTRAVON_FIELD(logoOffset);
        KESTRAVON_FIELD(promptOffset);
        KESTRAVON_FIELD(titleFrame);
        KESTRAVON_FIELD(startRequested);
        KESTRAVON_FIELD(startDelayFrames);
        KESTRAVON_FIELD(layoutWidth);
        KESTRAVON_FIELD(layoutHeight);
        KESTRAVON_FIELD(frameIndex);
        KESTRAVON_FIELD(stageIndex);
        KESTRAVON_FIELD(columnCount);
        KESTRAVON_FIELD(distance);
        KESTRAVON_FIELD(speed);
        KESTRAVON_FIELD(speedDivisor);
        KESTRAVON_FIELD(height);
        KESTRAVON_FIELD(verticalVelocity);
        KESTRAVON_FIELD(playerX);
        KESTRAVON_FIELD(twistAngle);
        KESTRAVON_FIELD(twistSpeed);
        KESTRAVON_FIELD(jumpKeyHeld);
        KESTRAVON_FIELD(jumpSoundIndex);
        KESTRAVON_FIELD(overSoundPlayed);
        KESTRAVON_FIELD(lives);
        KESTRAVON_FIELD(invincible);
        KESTRAVON_FIELD(invincibleFrames);
        KESTRAVON_FIELD(countdown);
        KESTRAVON_FIELD(countdownFrames);
        KESTRAVON_FIELD(running);
        KESTRAVON_FIELD(gameOver);
        KESTRAVON_FIELD(stageClear);
        KESTRAVON_FIELD(overlayAlpha);
        KESTRAVON_FIELD(recordBlink);
        KESTRAVON_FIELD(coinBonus);
        KESTRAVON_FIELD(viewMode);
        KESTRAVON_FIELD(viewKeyLatch);
        KESTRAVON_FIELD(screenshotKeyLatch);
        KESTRAVON_FIELD(screenshotCount);
        KESTRAVON_FIELD(screenshotFlash);
#undef KESTRAVON_FIELD
        line += ",\"screenshotName\":";
        // strnlen stops at the size of the member, so a name that fills it without a terminator is
        // still read within bounds.
        jsonString(line, s.screenshotName, strnlen(s.screenshotName, sizeof s.screenshotName));
        line += ",\"stageScores\":";
        doubles(s.stageScores, 4);
        line += ",\"stageCleared\":[";
        for (int i = 0; i < 4; ++i) {
            if (i) line += ',';
            jsonInt(line, s.stageCleared[i]);
        }
        line += "],\"save\":{\"totalHighScore\":";
        jsonDouble(line, SaveRecord.totalHighScore);
        line += ",\"stageHighScore\":";
        doubles(SaveRecord.stageHighScore, 4);
        line += ",\"stageBestDistance\":";
        doubles(SaveRecord.stageBestDistance, 4);
        line += ",\"playCount\":";
        jsonInt(line, SaveRecord.playCount);
        line += '}';

        calls();

        const Vec3 p = headless::cameraPosition();
        const Vec3 t = headless::cameraTarget();
        const double camera[6] = {p.x, p.y, p.z, t.x, t.y, t.z};
        line += ",\"camera\":";
        doubles(camera, 6);
        line += "}\n";
        flush();
    }

    // Sounds, texts and boxes of this iteration, each in call order.
    std::vector<const headless::Call*> soundCalls, textCalls, boxCalls;

    // The kit's list mixes all kinds of calls, while the JSON has three arrays one after another,
    // so one pass sorts the calls first. The lists hold pointers to the recorded calls and are
    // only good until main clears them.
    void calls() {
        soundCalls.clear();
        textCalls.clear();
        boxCalls.clear();
        for (const headless::Call& c : headless::calls()) {
            // The first letter picks which names are worth a strcmp. To trace another call, add it
            // under the case of its own first letter.
            switch (c.op[0]) {
                case 'p':
                    if (std::strcmp(c.op, "playSound") == 0) soundCalls.push_back(&c);
                    break;
                case 'd':
                    if (std::strcmp(c.op, "drawFormatText") == 0) textCalls.push_back(&c);
                    else if (std::strcmp(c.op, "drawBox") == 0) boxCalls.push_back(&c);
                    break;
                default:
                    break;
            }
        }

        line += ",\"sounds\":[";
        for (std::size_t i = 0; i < soundCalls.size(); ++i) {
            if (i) line += ',';
            const int handle = static_cast<int>(soundCalls[i]->arg(0));
            const char* name = nullptr;
            // The search does not stop at a match: if two assets share a handle, the one listed
            // later in nameSounds() is printed. An unknown handle leaves name null.
            for (const SoundName& s : sounds) {
                if (s.handle == handle) name = s.name;
            }
            if (name) jsonString(line, name, std::strlen(name));
            else line += "null";
        }
        line += "],\"texts\":[";
        for (std::size_t i = 0; i < textCalls.size(); ++i) {
            const headless::Call& c = *textCalls[i];
            if (i) line += ',';
            line += '[';
            jsonInt(line, static_cast<long long>(c.arg(0)));
            line += ',';
            jsonInt(line, static_cast<long long>(c.arg(1)));
            line += ',';
            jsonString(line, c.text);
            line += ']';
        }
        line += "],\"boxes\":[";
        for (std::size_t i = 0; i < boxCalls.size(); ++i) {
            const headless::Call& c = *boxCalls[i];
            if (i) line += ',';
            // The colour is split with the high byte first: 0xFF8000 gives 255, 128, 0, and bits
            // above the lowest 24 are dropped. A box is thus nine numbers: the first four
            // arguments, three colour parts, blend mode and blend parameter.
            const auto colour = static_cast<std::uint32_t>(c.arg(4));
            const long long values[9] = {static_cast<long long>(c.arg(0)),
                                         static_cast<long long>(c.arg(1)),
                                         static_cast<long long>(c.arg(2)),
                                         static_cast<long long>(c.arg(3)),
                                         (colour >> 16) & 0xFF,
                                         (colour >> 8) & 0xFF,
                                         colour & 0xFF,
                                         c.blendMode,
                                         c.blendParam};
            line += '[';
            for (int k = 0; k < 9; ++k) {
                if (k) line += ',';
                jsonInt(line, values[k]);
            }
            line += ']';
        }
        line += ']';
    }
};

// The result becomes the exit code. With 2 nothing goes to standard output; with 1 the JSON object
// is still printed, holding the simulation's figures, and the reason follows on stderr.
int verifyFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kestravon-replay: cannot open %s: %s\n", path, std::strerror(errno));
        return 2;
    }
    // Far more than any run of 1000000 frames takes.
    constexpr std::size_t kLargestRun = 64u << 20;
    std::vector<std::uint8_t> bytes;
    char chunk[1 << 16];
    // The last read is usually short and fails, yet its bytes count, hence the gcount test. A file
    // of 70000 bytes gives 65536, then 4464 with a failed read, then 0, which ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        // Tested after every chunk, so an endless input stops too, with at most one chunk held
        // beyond the limit.
        if (bytes.size() > kLargestRun) {
            std::fprintf(stderr, "kestravon-replay: %s is far too large for a run file\n", path);
            return 2;
        }
    }
#ifdef _WIN32
    // The same bytes on every system: the line ends in LF alone.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    runs::Verdict verdict;
    std::string why;
    const int code = runs::verifyRun(bytes.data(), bytes.size(), verdict, why);
    if (code == 2) {
        std::fprintf(stderr, "kestravon-replay: %s: %s\n", path, why.c_str());
        return 2;
    }
    std::string line = "{\"format\":";
    jsonInt(line, verdict.format);
    line += ",\"rules\":";
    jsonInt(line, verdict.rules);
    line += ",\"seed\":";
    jsonInt(line, verdict.seed);
    line += ",\"daily\":";
    if (verdict.daily.empty()) line += "null";
    else jsonString(line, verdict.daily);
    line += ",\"frames\":";
    jsonInt(line, verdict.frames);
    line += ",\"stageScores\":[";
    for (int i = 0; i < 4; ++i) {
        if (i) line += ',';
        jsonDouble(line, verdict.stageScores[i]);
    }
    line += "],\"stageCleared\":[";
    for (int i = 0; i < 4; ++i) {
        if (i) line += ',';
        jsonInt(line, verdict.stageCleared[i]);
    }
    line += "],\"total\":";
    jsonDouble(line, verdict.total);
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (code == 1) std::fprintf(stderr, "kestravon-replay: %s: %s\n", path, why.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // Recognised only as the first argument; anywhere else parseArguments may reject it as an
    // unknown option. This path returns before prepareFolder, so no folder is made or entered.
    if (argc >= 2 && std::strcmp(argv[1], "--verify") == 0) {
        if (argc != 3) usage();
        return verifyFile(argv[2]);
    }
    const Arguments args = parseArguments(argc, argv);
    // The script is read before prepareFolder changes the current folder, so a relative path is
    // taken from where the program was started.
    const std::vector<ScriptHold> holds = readScript(args.script);
    prepareFolder(args);

    // Static because stdio keeps using the buffer until the stream is closed at exit, after main's
    // locals are gone. setvbuf has to come before the first output to stdout.
    static char outputBuffer[1 << 20];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
#ifdef _WIN32
    // The trace is the same bytes on every system: lines end in LF alone.
    _setmode(_fileno(stdout), _O_BINARY);
#endif

    headless::Options options;
    options.seed = args.seed;
    options.dateTime = args.dateTime;
    options.recordModelDraws = false;
    // The seed and the clock are in place before startUp, so whatever it takes from the kit
    // already follows --seed and --date.
    headless::reset(options);
    runs::freshThreadTables();

    static GameSession session;
    static AssetSet assets;
    Tracer trace;
    trace.line.reserve(1 << 16);

    startUp(session, assets);
    trace.nameSounds(assets);
    trace.course(session);
    // Drops the calls made during start-up, so the line of frame 1 lists only its own sounds,
    // texts and boxes.
    headless::clearCalls();

    KeySchedule schedule(holds);
    const char* end = "frames";
    int frames = 0;
    while (frames < args.frameLimit) {
        // Counted before the keys are looked up, so the first iteration is 1, as in the script.
        // With --frames 0 the loop is skipped and the trace is one course line and an end line
        // with 0 frames.
        ++frames;
        headless::setKeys(schedule.keysAt(frames));
        const FrameResult result = runFrame(session, assets);
        // A new course is printed ahead of the frame that brought it, so a reader of the trace has
        // the table before the first frame that uses it.
        if (trace.courseChanged(session)) trace.course(session);
        trace.frame(frames, session);
        headless::clearCalls();
        // Looked at only after the frame was printed, so the last iteration is in the trace too: a
        // loop that finishes in its third iteration leaves three frame lines and "frames":3.
        if (result == FrameResult::Finished) {
            end = "finished";
            break;
        }
        if (result == FrameResult::Closed) {
            end = "closed";
            break;
        }
    }
    trace.line += "{\"end\":\"";
    trace.line += end;
    trace.line += "\",\"frames\":";
    jsonInt(trace.line, frames);
    trace.line += "}\n";
    trace.flush();
    std::fflush(stdout);

    // Reached for all three endings, the frame limit included, and only after the whole trace has
    // been flushed.
    shutDown(session);
    return 0;
}
