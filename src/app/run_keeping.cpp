/*
 * Keeps a played run as a file. beginKeptRun records what the run starts from, which must happen
 * before the first frame, while the save record is still as play begins; the frame loop then feeds
 * keys to the recorder. keepRun joins that header, the key changes and the result into one
 * RunFile, serialises it and writes it under a name made from the session's clock and the total.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "persist/persist.h"
#include "platform/core/text_format.h"
#include "platform/kit.h"
#include "runs/rules_digest.h"

namespace {

void tellAboutRun(const std::string& what) { kit::tellPlayer(("kestravon: " + what).c_str()); }

bool exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// runs/YYYY-MM-DD_HH-MM-SS_TOTAL.krun; a name an earlier run holds gets a
// number, so no run replaces another.
std::string runFileName(const GameSession& session, double total) {
    // The clock as runFrame last read it, so the name carries the time of the run's last frame.
    const DateTime& t = session.dateTime;
    char stem[160];
    formatText(stem, sizeof stem, "%s/%04d-%02d-%02d_%02d-%02d-%02d_%.0f", kRunsFolderName, t.year, t.month,
               t.day, t.hour, t.minute, t.second, total);
    std::string name = std::string(stem) + ".krun";
    // The first clash gives "_2" before the suffix, the next "_3".
    for (int n = 2; exists(name) && n < 1000; ++n) name = std::string(stem) + "_" + std::to_string(n) + ".krun";
    return name;
}

}  // namespace

void beginKeptRun(KeptRun& run) {
    runs::RunHeader& h = run.header;
    h.rules = runs::kRulesVersion;
    h.gameVersion = KESTRAVON_VERSION;
    h.seed = kit::randomSeed();
    kit::readDateTime(&h.startedAt);
    // A copy of the bytes, so changes to SaveRecord during play do not reach the header.
    std::memcpy(h.save.data(), &SaveRecord, sizeof SaveRecord);
    // Two hours of a tap every half second: the frames allocate nothing.
    run.keys.reserve(1u << 15);
}

bool keepRun(const GameSession& session, const KeptRun& run, std::string* keptName, bool recordsKept) {
    // Cleared before the early returns, so the name is empty whenever nothing was written, even in
    // the title-screen case that returns true.
    if (keptName != nullptr) keptName->clear();
    // A run closed on the title screen played nothing worth keeping.
    if (session.frameIndex == 0) return true;
    if (run.keys.tooLong()) {
        tellAboutRun("this run is longer than " + std::to_string(runs::kMaxFrames) +
                     " frames (4.6 hours), too long to keep as a run file");
        return false;
    }
    runs::RunFile file;
    file.header = run.header;
    file.changes = run.keys.changes();
    file.result = runs::runResult(session, run.keys.frames());
    const std::vector<std::uint8_t> bytes = runs::writeRunFile(file);

    errno = 0;
    const std::string name = runFileName(session, file.result.total);
    // If the folder cannot be made, the || skips the write, and one message covers both failures.
    if (kit::makeFolder(kRunsFolderName) != 0 || kit::writeWholeFile(name.c_str(), bytes.data(), bytes.size()) != 0) {
        const int error = errno;
        tellAboutRun("cannot write the run file " + name + " (" +
                     (error != 0 ? std::strerror(error) : "unknown reason") + ")" +
                     (recordsKept ? "; the save and the score board are kept" : ""));
        return false;
    }
    if (keptName != nullptr) *keptName = name;
    return true;
}
