// Writes the golden run files into a folder: run by hand when the rules
// version is raised, and the new files committed with the change.
//
//   make_golden_runs DIR
#include <cstdio>
#include <cstring>
#include <string>

#include "persist/persist.h"
#include "run_bot.h"

namespace {

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

runs::RunHeader header(std::uint32_t seed, const SaveRecordData& save) {
    runs::RunHeader h;
    h.rules = runs::kRulesVersion;
    h.gameVersion = "1.12";
    h.seed = seed;
    h.startedAt = DateTime{2027, 1, 1, 18, 30, 5};
    std::memcpy(h.save.data(), &save, sizeof save);
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_golden_runs DIR\n");
        return 2;
    }
    const std::string dir = argv[1];

    SaveRecordData first{};
    first.playCount = 1;
    // The whole game: four stages cleared, then Enter after the last.
    const runs::RunFile clear = runbot::playRun(header(20270101u, first), runbot::Bot{}, runs::kMaxFrames);

    // Stage 1 failed, retried and failed again; on to stage 2, closed in its countdown.
    SaveRecordData played = first;
    played.playCount = 7;
    played.stageHighScore[0] = 40000.0;
    played.totalHighScore = 250000.0;
    runbot::Bot faller;
    faller.stagesToClear = 0;
    faller.retries = 1;
    const runs::RunFile failed = runbot::playRun(header(99u, played), faller, 1800);

    // Today's course on 2027-01-01: stage 1 cleared, stage 2 failed, closed later.
    runs::RunHeader dailyHeader = header(runs::dailySeed("2027-01-01"), played);
    dailyHeader.daily = "2027-01-01";
    runbot::Bot daily;
    daily.stagesToClear = 1;
    const runs::RunFile dailyRun = runbot::playRun(dailyHeader, daily, 7000);

    int status = 0;
    for (const auto& [name, run] : {std::pair{"four_stage_clear.krun", &clear},
                                    std::pair{"failed_stage.krun", &failed},
                                    std::pair{"daily.krun", &dailyRun}}) {
        const std::vector<std::uint8_t> bytes = runs::writeRunFile(*run);
        if (!writeFile(dir + "/" + name, bytes)) {
            std::fprintf(stderr, "make_golden_runs: cannot write %s/%s\n", dir.c_str(), name);
            status = 1;
            continue;
        }
        std::printf("%s: %zu bytes, %u frames, total %.0f, cleared %d %d %d %d\n", name, bytes.size(),
                    run->result.frames, run->result.total, run->result.stageCleared[0],
                    run->result.stageCleared[1], run->result.stageCleared[2], run->result.stageCleared[3]);
    }
    return status;
}
