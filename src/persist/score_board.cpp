#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "persist/persist.h"
#include "platform/format.h"

namespace {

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

struct Writer {
    std::FILE* file;

    void raw(const char* text) { std::fwrite(text, 1, std::strlen(text), file); }

    KESTRAVON_PRINTF(2, 3) void format(const char* pattern, ...) {
        // A score of 1e308 prints 309 digits; the buffer holds any double.
        char buffer[512];
        va_list args;
        va_start(args, pattern);
        const int length = formatTextV(buffer, sizeof buffer, pattern, args);
        va_end(args);
        if (length > 0)
            std::fwrite(buffer, 1, static_cast<std::size_t>(length) < sizeof buffer
                                       ? static_cast<std::size_t>(length)
                                       : sizeof buffer - 1,
                        file);
    }
};

}  // namespace

void appendScoreBoard(const GameSession& session) {
    std::FILE* file = std::fopen(kScoreBoardFileName, "ab");
    if (!file) return;
    Writer out{file};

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

    std::fclose(file);
}
