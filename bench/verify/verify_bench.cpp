// Times the verification of a whole four-stage run (the golden file, about
// 20,500 frames) on one thread: the median of many verifications, per run
// and per frame, and where the time goes: reading the file, starting the
// game, the frames, the digest of the final state.
//
//   verify_bench [FILE.krun] [--rounds N]
//
// Exits non-zero when the file cannot be read or does not verify: a figure
// for a run that was not simulated would mean nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runs/run_verify.h"
#include "runs/simulation.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = KESTRAVON_GOLDEN_RUN;
    int rounds = 51;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            path = argv[i];
        }
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    runs::Verdict verdict;
    std::string why;
    if (!in.good() && bytes.empty()) {
        std::fprintf(stderr, "verify_bench: cannot read %s\n", path.c_str());
        return 1;
    }
    if (runs::verifyRun(bytes.data(), bytes.size(), verdict, why) != 0) {
        std::fprintf(stderr, "verify_bench: %s does not verify: %s\n", path.c_str(), why.c_str());
        return 1;
    }

    std::vector<double> whole, reading, starting, frames, digest;
    for (int r = 0; r < rounds; ++r) {
        Clock::time_point t = Clock::now();
        runs::verifyRun(bytes.data(), bytes.size(), verdict, why);
        whole.push_back(msSince(t));

        // The same work in its parts.
        t = Clock::now();
        runs::RunFile run;
        runs::readRunFile(bytes.data(), bytes.size(), run, why);
        reading.push_back(msSince(t));
        t = Clock::now();
        runs::Simulation sim(run.header);
        starting.push_back(msSince(t));
        t = Clock::now();
        runs::KeyPlayback keys(run.changes);
        while (sim.frames() < run.result.frames && sim.frame(keys.next())) {
        }
        frames.push_back(msSince(t));
        t = Clock::now();
        const runs::RunResult result = sim.result();
        digest.push_back(msSince(t));
        if (result.digest != run.result.digest) {
            std::fprintf(stderr, "verify_bench: the parts came to another digest\n");
            return 1;
        }
    }

    const double ms = median(whole);
    std::printf("run: %s, %u frames, %zu bytes, total %.0f\n", path.c_str(), verdict.frames, bytes.size(),
                verdict.total);
    std::printf("parts (median ms): read %.3f, start %.3f, frames %.3f (%.3f us a frame), digest %.3f\n",
                median(reading), median(starting), median(frames),
                median(frames) * 1000.0 / verdict.frames, median(digest));
    std::printf("verify: %.2f ms a run (median of %d), %.3f us a frame; target 50 ms\n", ms, rounds,
                ms * 1000.0 / verdict.frames);
    return 0;
}
