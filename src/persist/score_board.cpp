#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "persist/persist.h"
#include "platform/core/text_format.h"
#include "platform/kit.h"

namespace {

namespace fs = std::filesystem;

// Shift-JIS pieces of the entry. A line break is written as CR LF by hand, so
// the file is the same whatever the platform's text mode does.
constexpr const char* kLineBreak = "\r\n";
// "-----%d回目-----%d年%d月%d日%d時%d分%d秒"
constexpr const char* kHeader =
    "-----%d\x89\xF1\x96\xDA-----%d\x94\x4E%d\x8C\x8E%d\x93\xFA%d\x8E\x9E%d\x95\xAA%d\x95\x62";
// "ステージ%d:"
constexpr const char* kStageLabel = "\x83\x58\x83\x65\x81\x5B\x83\x57%d:";
constexpr const char* kNoPlay = "noplay";
constexpr const char* kScore = "%.0f";
// " [ ★CLEAR!★ ]" and " [ ★HIGHSCORE!★ ]"
constexpr const char* kClearMarker = " [ \x81\x9A" "CLEAR!\x81\x9A ]";
constexpr const char* kHighScoreMarker = " [ \x81\x9A" "HIGHSCORE!\x81\x9A ]";
// "総合スコア:%.0f"
constexpr const char* kTotal = "\x91\x8D\x8D\x87\x83\x58\x83\x52\x83\x41:%.0f";

// The entry is made in memory first and reaches the file in one write.
struct Entry {
    std::string bytes;

    void raw(const char* text) { bytes += text; }

    KESTRAVON_PRINTF(2, 3) void format(const char* pattern, ...) {
        // A score of 1e308 prints 309 digits; the buffer holds any double.
        char buffer[512];
        va_list args;
        va_start(args, pattern);
        const int length = formatTextV(buffer, sizeof buffer, pattern, args);
        va_end(args);
        if (length > 0)
            bytes.append(buffer, static_cast<std::size_t>(length) < sizeof buffer
                                     ? static_cast<std::size_t>(length)
                                     : sizeof buffer - 1);
    }
};

std::string entryOf(const GameSession& session) {
    Entry out;
    const DateTime& t = session.dateTime;
    out.raw(kLineBreak);
    out.raw(kLineBreak);
    out.format(kHeader, SaveRecord.playCount, t.year, t.month, t.day, t.hour, t.minute, t.second);

    for (int s = 0; s < 4; ++s) {
        const double score = session.stageScores[s];
        out.raw(kLineBreak);
        out.format(kStageLabel, s + 1);
        if (score == 0.0) out.raw(kNoPlay);
        else out.format(kScore, score);
        if (session.stageCleared[s] == 1) out.raw(kClearMarker);
        if (score == SaveRecord.stageHighScore[s]) out.raw(kHighScoreMarker);
    }

    const double total =
        ((session.stageScores[0] + session.stageScores[1]) + session.stageScores[2]) +
        session.stageScores[3];
    out.raw(kLineBreak);
    out.format(kTotal, total);
    if (total == SaveRecord.totalHighScore) out.raw(kHighScoreMarker);
    return out.bytes;
}

std::string errorText(int error) { return std::strerror(error != 0 ? error : EIO); }

// Adds the bytes at the end of the file, all of them or none: when the disk
// fills up part way, the file is cut back to the length it had, or removed
// when this call created it. Empty, or what failed. Cutting back rather than
// writing a new copy keeps the file itself (its links, owner and readers) and
// needs room for one entry only, not for the whole board again.
std::string appendWhole(const char* path, const std::string& bytes) {
    std::error_code ec;
    const bool existed = fs::exists(path, ec);
    const std::uintmax_t oldLength = existed ? fs::file_size(path, ec) : 0;
    if (ec) return ec.message();

    errno = 0;
    std::FILE* file = std::fopen(path, "ab");
    if (file == nullptr) return errorText(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    int error = ok ? 0 : errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) return {};

    if (existed) {
        fs::resize_file(path, oldLength, ec);
    } else {
        // Through a link, the file it points at is the one this call made.
        const fs::path made = fs::canonical(path, ec);
        if (!ec) fs::remove(made, ec);
    }
    if (ec) return errorText(error) + "; putting it back failed too: " + ec.message();
    return errorText(error);
}

}  // namespace

bool appendScoreBoard(const GameSession& session) {
    const std::string failure = appendWhole(kScoreBoardFileName, entryOf(session));
    if (failure.empty()) return true;
    const std::string line = std::string("kestravon: cannot add this run to the score board ") +
                             kScoreBoardFileName + " (" + failure + ")";
    kit::tellPlayer(line.c_str());
    return false;
}
