/*
 * Adapts runs::verifyRun to the board's VerifyFn by copying its verdict, field by field, into the
 * caller's Verified.
 */
#include "rules_verifier.h"

#include "runs/run_verify.h"

namespace board {

VerifyFn rulesVerifier() {
    return [](const std::uint8_t* bytes, std::size_t size, Verified& out, std::string& why) {
        runs::Verdict v;
        // The code and the text in why pass through unchanged, and out is filled whatever the code
        // is.
        int code = runs::verifyRun(bytes, size, v, why);
        out.format = v.format;
        out.rules = v.rules;
        out.seed = v.seed;
        out.frames = v.frames;
        out.daily = v.daily;
        out.startedAt = v.startedAt;
        for (int s = 0; s < 4; ++s) {
            out.stageScores[s] = v.stageScores[s];
            out.stageCleared[s] = v.stageCleared[s];
        }
        out.total = v.total;
        return code;
    };
}

std::uint32_t rulesVersion() { return runs::kRulesVersion; }

}  // namespace board
