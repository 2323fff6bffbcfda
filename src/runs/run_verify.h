// Verifying a run: its file read and the run simulated again, by the rules
// alone. What the board server links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runs/run_file.h"   // kFormatVersion, kRulesVersion, kMaxFrames

namespace runs {

struct Verdict {
    std::uint32_t format = 0, rules = 0;
    std::uint32_t seed = 0;
    std::string daily;              // "YYYY-MM-DD", or empty when not a daily run
    std::string startedAt;          // "YYYY-MM-DDTHH:MM:SS", local time the run started (header)
    std::uint32_t frames = 0;
    double stageScores[4] = {};     // re-simulated
    std::int32_t stageCleared[4] = {};
    double total = 0;               // re-simulated run total, as the score board entry would print it
};

// Reads and re-simulates a run file (bytes in memory; no files touched, nothing written).
// 0: the file's footer matches the re-simulation; 1: it differs (why names the first field that
// differs; out holds the re-simulated result); 2: not readable as a run of these rules (bad
// magic, damaged checksum, truncated, unknown format, another rules version -- why names both
// versions --, too many frames). Never crashes on any input. Safe to call from several threads
// at once (the game's tables and the headless kit's state per thread).
int verifyRun(const std::uint8_t* bytes, std::size_t size, Verdict& out, std::string& why);

}  // namespace runs
